// FuzzFoundTest.cpp: short sequences of scene-graph operations from scripts
// that once crashed the game, each as the script that shows it, or as the
// native calls a widget makes where no script call builds the same shape.
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "gui/UIWidget.h"
#include "nodes/CCNode.h"
#include "support/LuaSceneFixture.h"

namespace {

class FuzzFound : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(run("CCDirector:sharedDirector():runWithScene(CCScene:create())"), "");
        frame();
    }
    void TearDown() override {
        run("fuzzed = nil");
        LuaSceneTest::TearDown();
    }

    // A widget whose child's node runs `others` and then a bounce, an action
    // that ends by calling back into the widget (given in `bounce` when asked);
    // after a frame that call-back is the widget's only owner. The node is
    // retained for the caller.
    CCNode* nodeOfAWidgetKeptByItsAction(CCAction** bounce = nullptr, CCAction* others = nullptr) {
        UIWidget* parent = UIWidget::create();
        UIWidget* child = UIWidget::create();
        parent->retain();
        parent->addChild(child);
        CCNode* node = child->getRenderer();
        node->retain();
        CCAction* action =
            CCSequence::createWithTwoActions(CCDelayTime::create(10), CCCallFunc::create(parent, nullptr));
        if (others != nullptr) node->runAction(others);
        node->runAction(action);
        if (bounce != nullptr) *bounce = action;
        frame();
        parent->release();  // only the call-back keeps the widget now
        return node;
    }
};

// A transition that only its running action keeps, cleaned up by a script:
// stopping the action let the transition go, and the transition went on with
// its own cleanup in freed memory. It is cleaned up and then goes.
TEST_F(FuzzFound, TransitionKeptOnlyByItsActionIsCleanedUp) {
    ASSERT_EQ(run("fuzzed = CCTransitionFade:create(0.1, CCScene:create())\n"
                  "fuzzed:runAction(CCDelayTime:create(10))"),
              "");
    frame();  // the frame's pool lets go of it: only the action keeps it
    EXPECT_EQ(run("fuzzed:cleanup()"), "");
    frame();
    EXPECT_EQ(run("assert(not pcall(fuzzed.getParent, fuzzed), 'the transition is gone')"), "");
}

// An action that a repeat on one node holds, run again on another node, and
// taken off that node as it goes: the repeat still stepped the action inside,
// which still moved the node that was gone.
TEST_F(FuzzFound, ActionHeldByARepeatElsewhereLeavesTheNodeThatGoes) {
    ASSERT_EQ(run("local scene = CCDirector:sharedDirector():getRunningScene()\n"
                  "fuzzed = { gone = CCNode:create(), stays = CCNode:create(),\n"
                  "  held = CCRepeatForever:create(CCMoveBy:create(0.05, ccp(1, 1))) }\n"
                  "fuzzed.gone:retain()\n"
                  "fuzzed.held:retain()\n"
                  "scene:addChild(fuzzed.gone)\n"
                  "scene:addChild(fuzzed.stays)\n"
                  "fuzzed.stays:runAction(CCRepeatForever:create(fuzzed.held))\n"
                  "fuzzed.gone:runAction(fuzzed.held)"),
              "");
    frame();
    EXPECT_EQ(run("fuzzed.gone:removeFromParentAndCleanup(true)\n"
                  "fuzzed.gone:release()\n"
                  "fuzzed.gone = nil"),
              "");
    frame(3);
    EXPECT_EQ(run("fuzzed.held:release()"), "");
}

// A widget kept only by a call-back at the end of an action that runs on its
// child's node (a scroll view's bounce does so): taking that node's actions
// off let the widget go, whose own removal of the child took the same node's
// actions off again, inside the first removal, which then went on in the
// freed list and crashed the game.
TEST_F(FuzzFound, WidgetKeptByItsChildsActionGoesWhenTheActionsAreTakenOff) {
    CCNode* node = nodeOfAWidgetKeptByItsAction();
    CCActionManager* actions = director->getActionManager();
    actions->removeAllActionsFromTarget(node);
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(node), 0u);
    node->release();
}

// The same with that one action stopped alone, beside another on the node.
TEST_F(FuzzFound, WidgetKeptByItsChildsActionGoesWhenThatActionStops) {
    CCAction* bounce = nullptr;
    CCNode* node = nodeOfAWidgetKeptByItsAction(&bounce, CCDelayTime::create(10));
    CCActionManager* actions = director->getActionManager();
    actions->removeAction(bounce);
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(node), 0u);
    node->release();
}

}  // namespace
