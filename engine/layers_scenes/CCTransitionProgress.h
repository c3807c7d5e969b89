// CCTransitionProgress.h: transitions that show a picture of one scene through a
// progress timer (radial sweeps, bars, growing and shrinking rectangles).
#ifndef ENGINE_LAYERS_SCENES_CCTRANSITIONPROGRESS_H
#define ENGINE_LAYERS_SCENES_CCTRANSITIONPROGRESS_H

#include "layers_scenes/CCTransition.h"

class CCProgressTimer;
class CCRenderTexture;

// The tag of the progress node a progress transition adds over the scenes.
const int kCCTransitionProgressNodeTag = 0xc001;

// Renders the scene to be modified once, when it enters, and runs the progress
// timer over that picture from "from" to "to" percent. The base makes no timer:
// run on its own, or when no picture can be made, it hands over at once.
class CCTransitionProgress : public CCTransitionScene {
public:
    CCTransitionProgress();

    static CCTransitionProgress* create(float t, CCScene* scene);

    void onEnter() override;
    void onExit() override;

    float getFrom() const { return m_fFrom; }
    float getTo() const { return m_fTo; }
    CCNode* getSceneToBeModified() const { return m_pSceneToBeModified; }

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    // The out scene's picture, from 100 to 0 percent.
    virtual void setupTransition();
    void sceneOrder() override;

    float m_fTo;
    float m_fFrom;
    CCNode* m_pSceneToBeModified;
};

// The out scene's picture is swept away counter-clockwise.
class CCTransitionProgressRadialCCW : public CCTransitionProgress {
public:
    static CCTransitionProgressRadialCCW* create(float t, CCScene* scene);

protected:
    CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// The out scene's picture is swept away clockwise.
class CCTransitionProgressRadialCW : public CCTransitionProgress {
public:
    static CCTransitionProgressRadialCW* create(float t, CCScene* scene);

protected:
    CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// The out scene's picture shrinks towards its right edge.
class CCTransitionProgressHorizontal : public CCTransitionProgress {
public:
    static CCTransitionProgressHorizontal* create(float t, CCScene* scene);

protected:
    CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// The out scene's picture shrinks towards its top edge.
class CCTransitionProgressVertical : public CCTransitionProgress {
public:
    static CCTransitionProgressVertical* create(float t, CCScene* scene);

protected:
    CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// The in scene's picture grows from the centre over the out scene.
class CCTransitionProgressInOut : public CCTransitionProgress {
public:
    static CCTransitionProgressInOut* create(float t, CCScene* scene);

protected:
    CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
    void setupTransition() override;
};

// The out scene's picture shrinks into the centre.
class CCTransitionProgressOutIn : public CCTransitionProgress {
public:
    static CCTransitionProgressOutIn* create(float t, CCScene* scene);

protected:
    CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

#endif
