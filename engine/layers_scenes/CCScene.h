// CCScene.h: the root node of what the director shows.
#ifndef ENGINE_LAYERS_SCENES_CCSCENE_H
#define ENGINE_LAYERS_SCENES_CCSCENE_H

#include "nodes/CCNode.h"

// Anchored at its centre but positioned by its corner, and as large as the window.
class CCScene : public CCNode {
public:
    CCScene();
    ~CCScene() override;

    // Sets the content size to the director's window size.
    bool init() override;

    // Autoreleased, or null.
    static CCScene* create();

    // Whether this scene is a transition between two scenes; the director lets a
    // transition drive the exit and enter calls of the scenes it joins.
    virtual bool isTransitionScene() const { return false; }

    // Entering clears the mark that cleanup leaves, so that the director cleans
    // a scene up once for each time it took the stage.
    void onEnter() override;
    void cleanup() override;
    bool isCleanedUp() const { return m_bCleanedUp; }

private:
    bool m_bCleanedUp = false;
};

#endif
