// ArmatureReinitTest.cpp: init functions run again on live objects: an
// armature built again (on stage, playing, from its own handlers, showing
// nested armatures), the host bone of an armature (never one of its own; the
// link goes with the bone), a bone built again inside a playing armature, and
// an animation moved to another armature. Each object is then stepped and
// drawn with the pool drained, so a pointer to something that went shows up
// under the sanitizers.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <functional>
#include <string>
#include <utility>

#include "ArmatureRuntimeFixture.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCPointExtension.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"

namespace {

// "hero": root at rest (10, 20) and arm under it at (5, 0), both showing
// red.png; "move" loops over 10 frames and both tracks report "tick" at frame
// 2; "once" plays 4 frames once. "knight": body shows the armature "blade",
// whose edge shows red.png. red.png has a collider contour.
const char* kRig = R"({
 "armature_data":[
  {"name":"hero","version":0.3,"bone_data":[
   {"name":"arm","parent":"root","x":5,"display_data":[{"displayType":0,"name":"red.png"}]},
   {"name":"root","x":10,"y":20,"display_data":[{"displayType":0,"name":"red.png"}]}]},
  {"name":"knight","version":0.3,"bone_data":[
   {"name":"body","display_data":[{"displayType":1,"name":"blade"}]}]},
  {"name":"blade","version":0.3,"bone_data":[
   {"name":"edge","display_data":[{"displayType":0,"name":"red.png"}]}]}],
 "animation_data":[
  {"name":"hero","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"dI":0},{"fi":2,"x":2,"dI":0,"evt":"tick"},{"fi":10,"x":10,"dI":0}]},
     {"name":"arm","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0,"evt":"tick"},{"fi":10,"dI":0}]}]},
   {"name":"once","dr":4,"to":0,"lp":false,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"dI":0},{"fi":4,"x":8,"dI":0}]}]}]},
  {"name":"knight","mov_data":[{"name":"stand","dr":2,"to":0,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]},
  {"name":"blade","mov_data":[{"name":"swing","dr":4,"to":0,"mov_bone_data":[
     {"name":"edge","frame_data":[{"fi":0,"x":0,"dI":0},{"fi":4,"x":8,"dI":0}]}]}]}],
 "texture_data":[{"name":"red","width":4,"height":4,"pX":0.5,"pY":0.5,
   "contour_data":[{"vertex":[{"x":-2,"y":-2},{"x":2,"y":-2},{"x":2,"y":2},{"x":-2,"y":2}]}]}]
})";

// Builds an armature again (or one of its bones) from its event handlers, once.
class Rebuilder : public CCObject {
public:
    void onMovement(CCArmature* from, MovementEventType type, const char* movementID) {
        (void)from;
        (void)type;
        (void)movementID;
        rebuild(nullptr);
    }
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        (void)name;
        (void)origin;
        (void)current;
        rebuild(bone);
    }
    void rebuild(CCBone* reporter) {
        if (calls++ > 0) return;
        if (boneOnly) {
            reporter->init(nullptr);
        } else {
            armature->init(armature->getName().c_str());
        }
    }
    CCArmature* armature = nullptr;
    bool boneOnly = false;
    int calls = 0;
};

// A child whose exit handler runs the given code, once.
class ExitHook : public CCNode {
public:
    static ExitHook* create(std::function<void()> handler) {
        ExitHook* hook = new ExitHook();
        hook->init();
        hook->m_handler = std::move(handler);
        hook->autorelease();
        return hook;
    }
    void onExit() override {
        CCNode::onExit();
        std::function<void()> handler;
        handler.swap(m_handler);
        if (handler) handler();
    }

private:
    std::function<void()> m_handler;
};

class ArmatureReinitTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        addRedFrame();
        load(kRig);
        m_stage = CCNode::create();
        m_stage->retain();
        m_stage->onEnter();
        m_stage->onEnterTransitionDidFinish();
    }

    void TearDown() override {
        m_stage->onExit();
        m_stage->removeAllChildren();
        m_stage->release();
        ArmatureRuntimeTest::TearDown();
    }

    // On the running stage, retained by the test, playing the movement when one is named.
    CCArmature* stage(const char* name, const char* movement = nullptr) {
        CCArmature* armature = CCArmature::create(name);
        if (armature == nullptr) return nullptr;
        armature->retain();
        armature->setPosition(ccp(32, 32));
        m_stage->addChild(armature);
        if (movement != nullptr) armature->getAnimation()->play(movement);
        return armature;
    }

    // Off the stage and let go by the test, then a frame.
    void unstage(CCArmature* armature) {
        armature->removeFromParent();
        armature->release();
        frames(1);
    }

    // Frames as the director runs them: the scheduler steps every armature
    // on the stage, the stage is drawn, the frame's pool is drained.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
            drawFrame(m_stage);
            drainPool();
        }
    }

    static unsigned int playing(CCArmature* armature) {
        return armature->getAnimation()->getTweenList()->count();
    }

    CCNode* m_stage = nullptr;
};

}  // namespace

TEST_F(ArmatureReinitTest, AnArmatureIsNeverHostedByABoneItHolds) {
    CCArmature* knight = stage("knight", "stand");
    ASSERT_NE(knight, nullptr);
    frames(2);
    CCBone* body = knight->getBone("body");
    CCArmature* blade = body->getChildArmature();
    ASSERT_NE(blade, nullptr);
    struct Case {
        const char* what;
        const char* name;
        CCBone* bone;
    };
    const Case cases[] = {{"its own bone", "knight", body},
                          {"a bone of the armature it shows", "knight", blade->getBone("edge")},
                          {"an unknown name", "nobody", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        knight->setOpacity(100);
        EXPECT_FALSE(knight->init(c.name, c.bone));
        // Refused before anything changed: same bones, colour and host.
        EXPECT_EQ(knight->getBone("body"), body);
        EXPECT_EQ(body->getChildArmature(), blade);
        EXPECT_EQ(knight->getOpacity(), 100);
        EXPECT_EQ(knight->getParentBone(), nullptr);
        if (c.bone != nullptr) {
            knight->setParentBone(c.bone);
            EXPECT_EQ(knight->getParentBone(), nullptr);
            EXPECT_FALSE(knight->acceptsParentBone(c.bone));
        }
        frames(3);
    }
    EXPECT_TRUE(knight->acceptsParentBone(nullptr));
    // The nested armature may be built again with its host (a bone of another armature).
    EXPECT_TRUE(blade->init("blade", body));
    EXPECT_EQ(blade->getParentBone(), body);
    frames(3);
    knight->release();
}

TEST_F(ArmatureReinitTest, AHostBoneThatGoesTakesTheLinkWithIt) {
    struct Case {
        const char* what;
        void (*drop)(CCArmature* owner);
        bool releasesOwner;
    };
    const Case cases[] = {
        {"removed from its armature", [](CCArmature* owner) { owner->removeBone(owner->getBone("root"), true); },
         false},
        {"its armature built again", [](CCArmature* owner) { EXPECT_TRUE(owner->init("hero")); }, false},
        {"its armature released",
         [](CCArmature* owner) {
             owner->removeFromParent();
             owner->release();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCArmature* owner = stage("hero");
        CCArmature* guest = stage("hero");
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(guest, nullptr);
        guest->getAnimation()->play("move");
        frames(1);
        CCBone* host = owner->getBone("root");
        ASSERT_TRUE(guest->init("hero", host));
        EXPECT_EQ(guest->getParentBone(), host);
        guest->getAnimation()->play("move");
        frames(2);
        // Placed by the host: its root (10, 20) adds to the guest's.
        EXPECT_FLOAT_EQ(guest->getBone("root")->getWorldInfo()->y, 40);

        c.drop(owner);
        frames(1);
        EXPECT_EQ(guest->getParentBone(), nullptr);
        guest->getBone("root")->setTransformDirty(true);
        frames(3);
        EXPECT_FLOAT_EQ(guest->getBone("root")->getWorldInfo()->y, 20);
        guest->release();
        if (!c.releasesOwner) owner->release();
        m_stage->removeAllChildren();
        frames(1);
    }
}

TEST_F(ArmatureReinitTest, AnArmatureBuiltAgainOnStageWhilePlayingStartsOverCleanly) {
    enum From { kOutside, kMovementEvent, kFrameEvent };
    const From cases[] = {kOutside, kMovementEvent, kFrameEvent};
    for (From from : cases) {
        SCOPED_TRACE(from);
        CCArmature* hero = stage("hero");
        ASSERT_NE(hero, nullptr);
        EventRecorder* recorder = new EventRecorder();
        listen(hero, recorder);
        Rebuilder* rebuilder = new Rebuilder();
        rebuilder->armature = hero;
        CCArmatureAnimation* old = hero->getAnimation();
        if (from == kMovementEvent) {
            old->setMovementEventCallFunc(rebuilder, movementEvent_selector(Rebuilder::onMovement));
            old->play("once");
        } else {
            if (from == kFrameEvent) old->setFrameEventCallFunc(rebuilder, frameEvent_selector(Rebuilder::onFrame));
            old->play("move");
        }
        frames(2);
        if (from == kOutside) {
            EXPECT_TRUE(hero->init("hero"));
        } else {
            frames(6);
            EXPECT_EQ(rebuilder->calls, 1);
        }
        // Two new bones with their first pose, a new idle animation, still on stage.
        EXPECT_EQ(hero->getBoneDic()->count(), 2u);
        EXPECT_EQ(hero->getParent(), m_stage);
        EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "");
        EXPECT_EQ(playing(hero), 0u);
        frames(3);
        EXPECT_FLOAT_EQ(hero->getBone("arm")->getWorldInfo()->x, 15);

        // The handlers stayed with the old animation; the new one plays on stage.
        recorder->events.clear();
        hero->getAnimation()->play("move");
        EXPECT_EQ(playing(hero), 2u);
        frames(12);
        EXPECT_TRUE(recorder->events.empty());
        EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "move");
        rebuilder->release();
        recorder->release();
        unstage(hero);
    }

    // Showing a nested armature: the nested one goes with its bone, or, held
    // elsewhere, loses its host and is shown on its own.
    CCArmature* knight = stage("knight", "stand");
    ASSERT_NE(knight, nullptr);
    frames(2);
    CCArmature* blade = knight->getBone("body")->getChildArmature();
    ASSERT_NE(blade, nullptr);
    blade->retain();
    EXPECT_TRUE(knight->init("knight"));
    frames(1);
    EXPECT_EQ(blade->getParentBone(), nullptr);
    m_stage->addChild(blade);
    knight->getAnimation()->play("stand");
    frames(3);
    EXPECT_NE(knight->getBone("body")->getChildArmature(), nullptr);
    EXPECT_NE(knight->getBone("body")->getChildArmature(), blade);
    unstage(blade);
    knight->release();

    // From a handler of the armature it shows, in the middle of the host bone's step.
    CCArmature* host = stage("knight");
    ASSERT_NE(host, nullptr);
    frames(1);
    Rebuilder* rebuilder = new Rebuilder();
    rebuilder->armature = host;
    CCArmature* shown = host->getBone("body")->getChildArmature();
    ASSERT_NE(shown, nullptr);
    shown->getAnimation()->setMovementEventCallFunc(rebuilder, movementEvent_selector(Rebuilder::onMovement));
    host->getAnimation()->play("stand");
    shown->getAnimation()->play("swing");
    frames(4);
    EXPECT_EQ(rebuilder->calls, 1);
    host->getAnimation()->play("stand");
    frames(3);
    EXPECT_NE(host->getBone("body")->getChildArmature(), nullptr);
    host->release();
    rebuilder->release();
}

TEST_F(ArmatureReinitTest, ABoneBuiltAgainLeavesThePlayAndShowsNothing) {
    struct Case {
        const char* what;
        bool fromItsFrameEvent;
    };
    const Case cases[] = {{"between frames", false}, {"from its own frame event", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCArmature* hero = stage("hero", "move");
        ASSERT_NE(hero, nullptr);
        frames(1);
        ASSERT_EQ(playing(hero), 2u);
        Rebuilder* rebuilder = new Rebuilder();
        rebuilder->boneOnly = true;
        if (c.fromItsFrameEvent) {
            hero->getAnimation()->setFrameEventCallFunc(rebuilder, frameEvent_selector(Rebuilder::onFrame));
            frames(3);
            ASSERT_EQ(rebuilder->calls, 2);
        } else {
            EXPECT_TRUE(hero->getBone("root")->init(nullptr));
        }
        // One tween left in play; the rebuilt bone keeps its name and place in
        // the tree, and shows nothing until a key frame or a switch.
        EXPECT_EQ(playing(hero), 1u);
        EXPECT_EQ(hero->getBoneDic()->count(), 2u);
        CCObject* object = nullptr;
        CCARRAY_FOREACH(hero->getTopBoneList(), object) {
            EXPECT_EQ(static_cast<CCBone*>(object)->getName(), "root");
        }
        frames(12);
        hero->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
        hero->getAnimation()->play("move");
        EXPECT_EQ(playing(hero), 2u);
        frames(3);
        EXPECT_NE(hero->getBone("root")->getDisplayManager()->getDisplayNode(), nullptr);
        rebuilder->release();
        unstage(hero);
    }

    // Built again under another name, then removed: no entry keeps it.
    CCArmature* hero = stage("hero", "move");
    ASSERT_NE(hero, nullptr);
    frames(1);
    CCBone* root = hero->getBone("root");
    EXPECT_TRUE(root->init("renamed"));
    EXPECT_EQ(root->getName(), "renamed");
    hero->removeBone(root, true);
    EXPECT_EQ(hero->getBone("root"), nullptr);
    EXPECT_EQ(hero->getBoneDic()->count(), 1u);
    frames(2);
    hero->getAnimation()->play("move");
    EXPECT_EQ(playing(hero), 1u);
    frames(2);
    hero->release();

    // A bone showing a nested armature: the displays are built anew, none shown.
    CCArmature* knight = stage("knight", "stand");
    ASSERT_NE(knight, nullptr);
    frames(2);
    CCBone* body = knight->getBone("body");
    ASSERT_NE(body->getChildArmature(), nullptr);
    EXPECT_TRUE(body->init(nullptr));
    EXPECT_EQ(body->getChildArmature(), nullptr);
    EXPECT_EQ(body->getDisplayManager()->getDisplayNode(), nullptr);
    EXPECT_EQ(body->getDisplayManager()->getDecorativeDisplayList()->count(), 1u);
    frames(2);
    body->switchDisplay(0, false);
    ASSERT_NE(body->getChildArmature(), nullptr);
    EXPECT_EQ(body->getChildArmature()->getParentBone(), body);
    frames(3);
    knight->release();
}

TEST_F(ArmatureReinitTest, AnAnimationPlaysTheArmatureItWasLastInitialisedWithWhileItLives) {
    CCArmature* first = stage("hero");
    CCArmature* second = stage("hero");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CCArmatureAnimation* animation = first->getAnimation();
    animation->play("move");
    frames(1);
    EXPECT_FALSE(animation->init(nullptr));
    EXPECT_EQ(animation->getArmature(), first);
    EXPECT_EQ(playing(first), 2u);

    ASSERT_TRUE(animation->init(second));
    EXPECT_EQ(animation->getArmature(), second);
    EXPECT_EQ(playing(first), 0u);
    animation->play("move");
    // The first armature steps its animation, which moves the second one's bones.
    EXPECT_NE(animation->getTweenList()->indexOfObject(second->getBone("root")->getTween()), CC_INVALID_INDEX);
    frames(3);
    second->removeBone(second->getBone("arm"), false);
    frames(1);
    EXPECT_EQ(animation->getTweenList()->count(), 1u);
    frames(2);
    second->init("hero");
    frames(1);
    EXPECT_EQ(animation->getTweenList()->count(), 0u);
    animation->play("move");
    frames(2);

    unstage(second);
    EXPECT_EQ(animation->getArmature(), nullptr);
    EXPECT_EQ(animation->getTweenList()->count(), 0u);
    animation->play("move");
    animation->setSpeedScale(2);
    frames(3);

    ASSERT_TRUE(animation->init(first));
    animation->play("move");
    EXPECT_EQ(playing(first), 2u);
    frames(3);

    // Held past its armature, an animation plays nothing.
    animation->retain();
    unstage(first);
    EXPECT_EQ(animation->getArmature(), nullptr);
    animation->play("move");
    animation->update(1.0f / 60);
    animation->release();

    // An armature given a new animation of its own: the tweens report to it,
    // not to the one that went.
    CCArmature* hero = stage("hero");
    ASSERT_NE(hero, nullptr);
    CCArmatureAnimation* own = CCArmatureAnimation::create(hero);
    own->setAnimationData(hero->getAnimation()->getAnimationData());
    hero->setAnimation(own);
    EventRecorder* recorder = new EventRecorder();
    listen(hero, recorder);
    frames(1);
    own->play("move");
    frames(4);
    int ticks = 0;
    for (const std::string& event : recorder->events) ticks += event.rfind("frame:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(ticks, 2);
    hero->release();
    recorder->release();
}

TEST_F(ArmatureReinitTest, ABodyTakesTheCollidersOfBonesBuiltAgain) {
    cpSpace* space = cpSpaceNew();
    cpBody* physics = cpSpaceAddBody(space, cpBodyNew(1, 1));
    CCArmature* hero = stage("hero", "move");
    ASSERT_NE(hero, nullptr);
    hero->setBody(physics);
    frames(1);
    ASSERT_EQ(hero->getShapeList()->count(), 2u);

    EXPECT_TRUE(hero->init("hero"));
    hero->getAnimation()->play("move");
    frames(2);
    EXPECT_EQ(hero->getShapeList()->count(), 2u);
    EXPECT_EQ(hero->getBody(), physics);

    CCBone* root = hero->getBone("root");
    EXPECT_TRUE(root->init(nullptr));
    root->switchDisplay(0, false);
    EXPECT_EQ(hero->getShapeList()->count(), 2u);
    frames(2);
    cpSpaceStep(space, 1.0 / 60);

    hero->setBody(nullptr);
    unstage(hero);
    cpSpaceRemoveBody(space, physics);
    cpBodyFree(physics);
    cpSpaceFree(space);
}

TEST_F(ArmatureReinitTest, ExitHandlersRunByInitMayEmptyTheDataOrStepTheArmature) {
    struct Case {
        const char* what;
        const char* name;  // built again as
        bool purge;        // the handler empties the data manager...
        bool reload;       // ...and reads the export again
        bool step;         // the handler steps the armature
    };
    const Case cases[] = {
        {"purged, built as a new armature", "", true, false, false},
        {"purged and read again, built by name", "hero", true, true, false},
        {"stepped", "hero", false, false, true},
        {"purged, read again and stepped", "hero", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCArmature* hero = stage("hero", "move");
        ASSERT_NE(hero, nullptr);
        frames(2);
        int ran = 0;
        hero->addChild(ExitHook::create([this, hero, &c, &ran] {
            ++ran;
            if (c.purge) CCArmatureDataManager::purge();
            if (c.reload) load(kRig);
            if (c.step) hero->update(1.0f / 60);
        }));
        EXPECT_TRUE(hero->init(c.name));
        EXPECT_EQ(ran, 1);
        if (c.name[0] == '\0') {
            EXPECT_EQ(hero->getName(), "new_armature");
            EXPECT_EQ(hero->getBoneDic()->count(), 0u);
            // The new armature's records went to the manager now in place.
            EXPECT_EQ(manager()->getArmatureData("new_armature"), hero->getArmatureData());
            load(kRig);
        } else {
            EXPECT_EQ(hero->getBoneDic()->count(), 2u);
            EXPECT_EQ(hero->getArmatureData(), manager()->getArmatureData("hero"));
            EXPECT_EQ(hero->getAnimation()->getAnimationData(), manager()->getAnimationData("hero"));
            hero->getAnimation()->play("move");
            EXPECT_EQ(playing(hero), 2u);
        }
        frames(4);
        unstage(hero);
    }
}

TEST_F(ArmatureReinitTest, MovingABoneNeverMakesALoopOfHosts) {
    // Z's "arm" hosts B; B's "body" hosts A, or "arm" hosts A itself. Taken
    // into A, "arm" would make A shown inside itself: refused, logged.
    struct Case {
        const char* what;
        bool throughAnother;
    };
    const Case cases[] = {{"A shown by B, B by the bone", true}, {"A shown by the bone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCArmature* z = stage("hero");
        ASSERT_NE(z, nullptr);
        CCBone* arm = z->getBone("arm");
        CCArmature* b = CCArmature::create("knight", arm);
        ASSERT_NE(b, nullptr);
        b->retain();
        CCArmature* a = CCArmature::create("hero", c.throughAnother ? b->getBone("body") : arm);
        ASSERT_NE(a, nullptr);
        a->retain();
        m_stage->addChild(a);
        EXPECT_EQ(a->getNestingDepth(), c.throughAnother ? 2 : 1);

        arm->retain();
        z->removeBone(arm, true);
        a->addBone(arm, nullptr);
        ASSERT_EQ(arm->getArmature(), nullptr);
        EXPECT_NE(a->getBone("arm"), arm);
        EXPECT_EQ(a->getNestingDepth(), c.throughAnother ? 1 : 0);
        EXPECT_TRUE(a->init("hero"));
        frames(2);

        // Into an armature the bone does not host, directly or not, it goes.
        CCArmature* other = stage("hero");
        ASSERT_NE(other, nullptr);
        other->addBone(arm, "root");
        EXPECT_EQ(arm->getArmature(), other);
        EXPECT_EQ(a->getNestingDepth(), c.throughAnother ? 2 : 1);
        frames(2);
        arm->release();
        a->release();
        b->release();
        unstage(other);
        unstage(z);
        m_stage->removeAllChildren();
        frames(1);
    }
}
