// ArmatureFuzzFoundTest.cpp: faults the resource fuzzer (tests/fuzz) ran
// into in the armature runtime, each reduced to the few calls that show it.
#include <gtest/gtest.h>

#include "ArmatureRuntimeFixture.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCDisplayManager.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"

namespace {

// "knight" shows the armature "blade" on its body from the first frame;
// "squire" has it as its body's second display, not shown at first, and
// particles as its third; "torch" shows particles from the first frame.
const char* kNested = R"({
 "armature_data":[
  {"name":"knight","version":0.3,"bone_data":[
   {"name":"body","display_data":[{"displayType":1,"name":"blade"}]}]},
  {"name":"squire","version":0.3,"bone_data":[
   {"name":"body","display_data":[{"displayType":0,"name":"red.png"},{"displayType":1,"name":"blade"},
                                  {"displayType":2,"plist":"sparks.plist"}]}]},
  {"name":"torch","version":0.3,"bone_data":[
   {"name":"body","display_data":[{"displayType":2,"plist":"sparks.plist"}]}]},
  {"name":"blade","version":0.3,"bone_data":[
   {"name":"edge","display_data":[{"displayType":0,"name":"red.png"}]}]}],
 "animation_data":[
  {"name":"knight","mov_data":[{"name":"stand","dr":2,"to":0,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]},
  {"name":"squire","mov_data":[{"name":"stand","dr":2,"to":0,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]},
  {"name":"torch","mov_data":[{"name":"stand","dr":2,"to":0,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]},
  {"name":"blade","mov_data":[{"name":"swing","dr":4,"to":0,"mov_bone_data":[
     {"name":"edge","frame_data":[{"fi":0,"x":0,"dI":0},{"fi":4,"x":8,"dI":0}]}]}]}]
})";

const char* kSparks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>maxParticles</key><string>5</string><key>duration</key><real>-1</real>"
    "<key>particleLifespan</key><real>1</real></dict></plist>\n";

}  // namespace

class ArmatureFuzzFound : public ArmatureRuntimeTest {};

// A bone's armature and particle displays are advanced by their host, yet
// their init registered a per-frame update with the scheduler, which holds
// what it updates. Off the stage that entry was never taken back: every
// armature built with such a display left it (a nested armature with all its
// bones) in the scheduler for good once the host was gone, an entry more at
// each scene that made one.
TEST_F(ArmatureFuzzFound, NestedArmaturesAndParticlesGoWithTheirHost) {
    addRedFrame();
    write("sparks.plist", kSparks);
    load(kNested);
    struct Case {
        const char* what;
        const char* host;
        int shown;  // the display shown, then display 0; -2: none, -1: hidden at once
    };
    const Case kCases[] = {{"an armature shown from the first frame", "knight", -2},
                           {"an armature and particles never shown", "squire", -2},
                           {"an armature shown, then another display", "squire", 1},
                           {"particles shown, then another display", "squire", 2},
                           {"an armature shown, then hidden", "knight", -1},
                           {"particles shown from the first frame", "torch", -2}};
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        drainPool();
        const unsigned int before = scheduler->getUpdateTargetCount();
        CCNode* stage = CCNode::create();
        CCArmature* host = CCArmature::create(c.host);
        ASSERT_NE(host, nullptr);
        stage->addChild(host);
        CCBone* body = host->getBone("body");
        if (c.shown >= 0) {
            body->switchDisplay(c.shown, true);
            ASSERT_NE(body->getDisplayManager()->getDisplayNode(), nullptr);
            step(host, 2);
            body->switchDisplay(0, true);
        } else if (c.shown == -1) {
            ASSERT_NE(body->getChildArmature(), nullptr);
            body->switchDisplay(-1, true);
        }
        step(host, 3);
        host->removeFromParentAndCleanup(true);
        drainPool();
        EXPECT_EQ(scheduler->getUpdateTargetCount(), before);
    }
}

// That mend must not take the update of a nested armature a script has moved
// into a tree of its own (one its bone does not show, so its host leaves it
// there): once the host is gone it is that tree's armature, and it plays by
// itself when the tree enters the stage.
TEST_F(ArmatureFuzzFound, ANestedArmatureAScriptKeptInItsOwnTreePlaysOnAfterItsHost) {
    addRedFrame();
    write("sparks.plist", kSparks);
    load(kNested);
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    CCNode* tree = CCNode::create();
    tree->retain();
    CCNode* stage = CCNode::create();
    stage->retain();
    CCArmature* host = CCArmature::create("squire");
    ASSERT_NE(host, nullptr);
    stage->addChild(host);
    CCDecorativeDisplay* unshown = host->getBone("body")->getDisplayManager()->getDecorativeDisplay(1);
    ASSERT_NE(unshown, nullptr);
    CCArmature* blade = dynamic_cast<CCArmature*>(unshown->getDisplay());
    ASSERT_NE(blade, nullptr);
    tree->addChild(blade);
    host->removeFromParentAndCleanup(true);
    stage->release();
    drainPool();

    ASSERT_EQ(blade->getParent(), tree);
    ASSERT_EQ(blade->retainCount(), 2u) << "held by its tree and its update";
    tree->onEnter();
    blade->getAnimation()->play("swing");
    const int first = blade->getAnimation()->getCurrentFrameIndex();
    const float dt = blade->getAnimation()->getAnimationInternal();
    for (int i = 0; i < 3; ++i) scheduler->update(dt);
    EXPECT_GT(blade->getAnimation()->getCurrentFrameIndex(), first);
    tree->onExit();
    tree->removeAllChildrenWithCleanup(true);
    tree->release();
}
