// CCTransitionPageTurn.h: the out scene curls away like a page (or, backwards,
// the in scene curls in over it).
#ifndef ENGINE_LAYERS_SCENES_CCTRANSITIONPAGETURN_H
#define ENGINE_LAYERS_SCENES_CCTRANSITIONPAGETURN_H

#include "layers_scenes/CCTransition.h"

class CCTransitionPageTurn : public CCTransitionScene {
public:
    CCTransitionPageTurn() : m_bBack(false) {}

    // Autoreleased. Without a director the transition never takes its scenes and
    // returns null.
    static CCTransitionPageTurn* create(float t, CCScene* scene, bool backwards);
    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, bool backwards);

    // The page-turn effect over the transition's duration, reversed when backwards.
    CCActionInterval* actionWithSize(const CCSize& vector);

    void onEnter() override;
    void sceneOrder() override;

protected:
    bool m_bBack;
};

#endif
