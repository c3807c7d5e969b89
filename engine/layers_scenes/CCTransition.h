// CCTransition.h: scenes that take the stage from the running scene and hand it
// to the next one while actions move, scale, rotate or fade the two.
#ifndef ENGINE_LAYERS_SCENES_CCTRANSITION_H
#define ENGINE_LAYERS_SCENES_CCTRANSITION_H

#include "base/ccTypes.h"
#include "layers_scenes/CCScene.h"

class CCAction;
class CCActionInterval;
class CCRenderTexture;

// Left and up share a value, as do right and down.
enum tOrientation {
    kCCTransitionOrientationLeftOver = 0,
    kCCTransitionOrientationRightOver = 1,
    kCCTransitionOrientationUpOver = 0,
    kCCTransitionOrientationDownOver = 1,
};

// Transitions that ease their main action.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() {}
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

// Holds the scene that was running (out) and the one to show (in), draws both,
// and when its actions call finish asks the director to run the in scene. Touch
// dispatch is off from its enter to its exit. All that only as the director's
// scene (the running scene, or shown by the running transition): entered
// anywhere else (a node's child, or entered by a script's own call) it is a
// plain node that draws its two scenes as they stand. It then leaves touch
// dispatch alone, enters neither scene, animates nothing and never hands over:
// those scenes may be, or come to be, the director's own.
class CCTransitionScene : public CCScene {
public:
    CCTransitionScene();
    ~CCTransitionScene() override;

    // Null when the scene is null, is the running scene, or there is no director.
    static CCTransitionScene* create(float t, CCScene* scene);

    bool isTransitionScene() const override { return true; }

    // Takes the running scene (or a new empty scene) as the out scene. A
    // negative or infinite duration (or not a number) is taken as 0 (logged).
    virtual bool initWithDuration(float t, CCScene* scene);
    // Sets whether the in scene is drawn over the out scene.
    virtual void sceneOrder();

    void draw() override;
    // As the director's scene: touch dispatch goes off; the out scene's exit starts when the transition
    // took the stage from it; the in scene enters unless it is on the stage
    // already (or the transition left the stage again meanwhile). The
    // transition's own clock starts: it finishes after its duration whether or
    // not the actions its kind runs on its scenes get there (on a scene that is
    // not running they stay paused).
    void onEnter() override;
    // Handed the stage by an outer transition, it goes on with its own
    // hand-over, which waits for this moment when it finished meanwhile.
    void onEnterTransitionDidFinish() override;
    // The out scene it took the stage from exits; the in scene's enter
    // finishes when the director hands it the stage, and otherwise (replaced,
    // covered or ended before that) the in scene exits with it. The actions it
    // started on its scenes stop either way (an enter starts them afresh):
    // left behind they would call finish later and put the in scene on stage
    // over whatever runs then. Exited by a script's own call while it is the
    // director's running scene, it can never finish: the director gives its
    // in scene the stage at the next frame, as after a script's cleanup.
    void onExit() override;
    // Also cleans up those of its two scenes that left for good, when the
    // transition itself left the stack: the scene it replaced, and the in
    // scene when it never handed over. Called on a running transition (only a
    // direct call does that: the director cleans a scene up after its exit),
    // it ends at once: the in scene takes the stage at the next scheduler pass.
    void cleanup() override;
    // Cleans up those of its scenes that left for good (see
    // CCDirector::retireScene). A transition it replaced before that one
    // ended (its out scene) ends off the stage (endOffStage).
    void retireScenes();
    // Called when the transition that replaced it retires: nothing draws it
    // as it stood any more. Off the stage and off the stack, and once its out
    // scene is done for (cleaned up, off the stage and the stack), it shows
    // its in scene at rest from now on (unless that scene is on the stage or
    // the stack again, where it is left as it is) and lets go of its out scene
    // for an empty one (shown again, it starts from nothing). Once.
    void endOffStage();

    // Resets both scenes and hands over to the in scene at the next scheduler pass.
    void finish();
    // The transition's clock: scheduled on the transition itself when it
    // enters, it calls finish at the end of the duration unless the kind's
    // actions did. Actions of the kind that could not get there (their scene
    // does not run) stop first.
    void endOnTime(float dt);
    void hideOutShowIn();
    // Scheduled by finish. Only the running transition on top of the stack
    // hands over: any scene asked for since then wins, and a transition shown
    // inside another hands over once that one handed it the stage.
    void setNewScene(float dt);

    // For the director, before it switches scenes. Whether the transition took
    // the stage from its out scene (and so ends that scene's exit); a
    // transition brought back by a pop, or shown by another transition, only
    // draws the scene it was made from.
    void setDrivesOutScene(bool drives) { m_bDrivesOutScene = drives; }
    // Whether the scene about to take the stage is the in scene this transition
    // entered; its exit then finishes the in scene's enter instead of exiting it.
    bool prepareHandOver(CCScene* next);

    CCScene* getInScene() const { return m_pInScene; }
    CCScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }
    // Whether it entered as the director's scene and is on the stage: then,
    // and only then, it animates, keeps touches off and hands over.
    bool isPlaying() { return m_bDirectorsScene && isRunning(); }

protected:
    // Runs one of the transition's own actions on one of its scenes (or on the
    // transition itself), so that a transition dropped before it hands over can
    // stop them. An action that puts a grid on the node says so: when the run
    // ends (on time, at its exit, or cleaned up) with the action stopped before
    // its end, by the transition or by anyone else, its grid is switched off,
    // as its last step would have done.
    void runOnScene(CCNode* scene, CCAction* action, bool grid = false);
    // Stops the actions it runs on its scenes and on itself, and its timers,
    // and ends the run of its grid action.
    void stopOwnActions();
    // A render texture of the window's size, with a stencil buffer where the
    // driver takes one, for a picture of a scene; null when none can be made:
    // among those, a window of more points a side than an int holds (a
    // script's design resolution of 1e20), logged.
    static CCRenderTexture* createWindowTexture();

    CCScene* m_pInScene;
    CCScene* m_pOutScene;
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bDrivesOutScene;
    // It entered the in scene, which is on the stage through it.
    bool m_bInSceneEntered;
    bool m_bHandingOver;
    // Finished while another transition showed it: the hand-over waits.
    bool m_bHandOverDue;
    // It took the stage from its out scene once: that scene's cleanup is its.
    bool m_bTookOutScene;
    // finish came since it entered.
    bool m_bFinished;
    // A grid action of this run went onto the grid node and the run has not
    // ended yet: the grid there is the transition's.
    bool m_bGridRunning;
    // It entered as the director's scene (see isPlaying).
    bool m_bDirectorsScene;
    // endOffStage let go of its out scene.
    bool m_bEndedOffStage;
    // The node whose grid its actions set, if any (its scene or itself).
    CCNode* m_pGridNode;
};

class CCTransitionSceneOriented : public CCTransitionScene {
public:
    CCTransitionSceneOriented();
    ~CCTransitionSceneOriented() override;

    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);

    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation;
};

// The in scene grows from tiny while both spin, the out scene shrinks.
class CCTransitionRotoZoom : public CCTransitionScene {
public:
    static CCTransitionRotoZoom* create(float t, CCScene* scene);
    void onEnter() override;
};

// The out scene shrinks and jumps away, the in scene jumps in and grows.
class CCTransitionJumpZoom : public CCTransitionScene {
public:
    static CCTransitionJumpZoom* create(float t, CCScene* scene);
    void onEnter() override;
};

// The in scene moves over the out scene from the left.
class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionMoveInL* create(float t, CCScene* scene);
    void onEnter() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    virtual CCActionInterval* action();
    virtual void initScenes();
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInR* create(float t, CCScene* scene);
    void initScenes() override;
};

class CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInT* create(float t, CCScene* scene);
    void initScenes() override;
};

class CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInB* create(float t, CCScene* scene);
    void initScenes() override;
};

// The in scene pushes the out scene away, from the left; both move by the window
// width less half a point so no seam shows between them.
class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSlideInL* create(float t, CCScene* scene);
    void onEnter() override;
    void sceneOrder() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    virtual CCActionInterval* action();
    virtual void initScenes();
};

class CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInR* create(float t, CCScene* scene);
    void sceneOrder() override;
    CCActionInterval* action() override;
    void initScenes() override;
};

class CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInT* create(float t, CCScene* scene);
    void sceneOrder() override;
    CCActionInterval* action() override;
    void initScenes() override;
};

class CCTransitionSlideInB : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInB* create(float t, CCScene* scene);
    void sceneOrder() override;
    CCActionInterval* action() override;
    void initScenes() override;
};

// The out scene shrinks towards its left third while the in scene grows from its
// right third.
class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionShrinkGrow* create(float t, CCScene* scene);
    void onEnter() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// The in scene turns onto the stage about the vertical axis after the out scene
// has turned away; right-over turns it from the right.
class CCTransitionFlipX : public CCTransitionSceneOriented {
public:
    // Null when the initialisation fails.
    static CCTransitionFlipX* create(float t, CCScene* scene, tOrientation orientation);
    void onEnter() override;
};

// As FlipX about the horizontal axis; up-over turns the in scene from above.
class CCTransitionFlipY : public CCTransitionSceneOriented {
public:
    static CCTransitionFlipY* create(float t, CCScene* scene, tOrientation orientation);
    void onEnter() override;
};

// As FlipX about a diagonal axis.
class CCTransitionFlipAngular : public CCTransitionSceneOriented {
public:
    static CCTransitionFlipAngular* create(float t, CCScene* scene, tOrientation orientation);
    void onEnter() override;
};

// As FlipX, the out scene shrinking to half as it turns away and the in scene
// growing back from half.
class CCTransitionZoomFlipX : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipX* create(float t, CCScene* scene, tOrientation orientation);
    void onEnter() override;
};

class CCTransitionZoomFlipY : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipY* create(float t, CCScene* scene, tOrientation orientation);
    void onEnter() override;
};

class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipAngular* create(float t, CCScene* scene, tOrientation orientation);
    void onEnter() override;
};

// A colour fades in over the out scene, then out over the in scene.
class CCTransitionFade : public CCTransitionScene {
public:
    CCTransitionFade();
    ~CCTransitionFade() override;

    // Black.
    static CCTransitionFade* create(float t, CCScene* scene);
    static CCTransitionFade* create(float t, CCScene* scene, const ccColor3B& color);

    bool initWithDuration(float t, CCScene* scene) override;
    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);

    void onEnter() override;
    void onExit() override;

    const ccColor4B& getColor() const { return m_tColor; }

protected:
    ccColor4B m_tColor;
};

// The tag of the layer a fade adds over the scenes.
const int kCCTransitionFadeLayerTag = static_cast<int>(0xFADEFADEu);

// The out scene's picture fades away over the in scene's. Both pictures are
// rendered once, when the transition enters; when no render texture can be made
// the transition hands over at once instead of never.
class CCTransitionCrossFade : public CCTransitionScene {
public:
    static CCTransitionCrossFade* create(float t, CCScene* scene);

    // The layer of the two pictures draws everything.
    void draw() override;
    void onEnter() override;
    void onExit() override;
};

// The out scene's tiles switch off one by one in a shuffled order.
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionTurnOffTiles* create(float t, CCScene* scene);
    void onEnter() override;
    void sceneOrder() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// Three columns of the out scene slide away, then the in scene's slide back.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSplitCols* create(float t, CCScene* scene);
    void onEnter() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    virtual CCActionInterval* action();
};

// As the columns, with three rows sliding sideways.
class CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    static CCTransitionSplitRows* create(float t, CCScene* scene);
    CCActionInterval* action() override;
};

// The out scene's tiles shrink away from the bottom-left towards the top-right.
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionFadeTR* create(float t, CCScene* scene);
    void onEnter() override;
    void sceneOrder() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

// From the top-right towards the bottom-left.
class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    static CCTransitionFadeBL* create(float t, CCScene* scene);
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

// Row by row, from the bottom up.
class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    static CCTransitionFadeUp* create(float t, CCScene* scene);
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

// Row by row, from the top down.
class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    static CCTransitionFadeDown* create(float t, CCScene* scene);
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

#endif
