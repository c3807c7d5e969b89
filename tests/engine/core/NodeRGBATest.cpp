// NodeRGBATest.cpp: real and displayed colour and opacity, pushed down while cascading.
#include "engine/core/support/CoreTestFixture.h"

#include "nodes/CCNodeRGBA.h"

namespace {

using NodeRGBATest = CoreTest;

// Checks how a coloured node's real colour and opacity, the values set on it, differ from the
// displayed ones, which are scaled by the parent's displayed values. The tests build a small tree,
// switch cascading on or off, set values and then compare both kinds. Colours are compared one
// channel at a time.
void expectColor(const ccColor3B& got, int r, int g, int b) {
    EXPECT_EQ(got.r, r);
    EXPECT_EQ(got.g, g);
    EXPECT_EQ(got.b, b);
}

TEST_F(NodeRGBATest, NewNodeIsOpaqueWhiteWithoutCascading) {
    CCNodeRGBA* node = CCNodeRGBA::create();
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getDisplayedOpacity(), 255);
    expectColor(node->getColor(), 255, 255, 255);
    expectColor(node->getDisplayedColor(), 255, 255, 255);
    EXPECT_FALSE(node->isCascadeColorEnabled());
    EXPECT_FALSE(node->isCascadeOpacityEnabled());
    // The plain coloured node ignores this setting, so the getter still says false.
    node->setOpacityModifyRGB(true);
    EXPECT_FALSE(node->isOpacityModifyRGB());
}

TEST_F(NodeRGBATest, OpacityCascadesOnlyThroughEnabledParents) {
    // The child's own flag governs what it passes to its children, so it must not change the
    // child's displayed value.
    struct Case {
        bool parentCascades;
        bool childCascades;
        int parentOpacity;
        int childOpacity;
        int expectedChildDisplayed;
    };
    const Case cases[] = {
        {true, true, 128, 128, 64},    // 128 * 128 / 255 = 64.25, truncated
        {true, false, 128, 128, 64},   // pushed down even to a child that does not cascade
        {false, true, 0, 200, 200},    // a parent that does not cascade pushes nothing
        {true, true, 255, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentCascades << c.childCascades << " " << c.parentOpacity);
        CCNodeRGBA* parent = CCNodeRGBA::create();
        CCNodeRGBA* child = CCNodeRGBA::create();
        parent->addChild(child);
        parent->setCascadeOpacityEnabled(c.parentCascades);
        child->setCascadeOpacityEnabled(c.childCascades);
        // The parent is still at 255 here, so the child first displays its own value; the parent's
        // change on the next line is what has to reach it.
        child->setOpacity((GLubyte)c.childOpacity);
        parent->setOpacity((GLubyte)c.parentOpacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.expectedChildDisplayed);
        // Cascading touches only the displayed opacity; the real one stays as it was set.
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
    }
}

TEST_F(NodeRGBATest, ColourCascadesPerChannelAndChildStartsFromItsParent) {
    CCNodeRGBA* parent = CCNodeRGBA::create();
    CCNodeRGBA* child = CCNodeRGBA::create();
    CCNodeRGBA* grandchild = CCNodeRGBA::create();
    CCNode* plain = CCNode::create();  // not coloured: skipped
    parent->addChild(plain);
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setCascadeColorEnabled(true);
    child->setCascadeColorEnabled(true);
    child->setColor(ccc3(128, 128, 128));
    grandchild->setColor(ccc3(255, 255, 0));
    // Set last, so the change must travel down two levels. The child shows 128 * 255 / 255 = 128
    // in red and 0 elsewhere; the grandchild's yellow is then scaled by that to 128, 0, 0.
    parent->setColor(ccc3(255, 0, 0));
    expectColor(child->getDisplayedColor(), 128, 0, 0);
    expectColor(grandchild->getDisplayedColor(), 128, 0, 0);

    // A child changing its own colour starts from its parent's displayed colour.
    child->setColor(ccc3(255, 255, 255));
    expectColor(child->getDisplayedColor(), 255, 0, 0);
    // The grandchild follows its parent's new displayed red: 255 * 255 / 255 = 255, and its green
    // is scaled by 0.
    expectColor(grandchild->getDisplayedColor(), 255, 0, 0);
}

TEST_F(NodeRGBATest, ReachableThroughTheProtocol) {
    CCNodeRGBA* node = CCNodeRGBA::create();
    // Going through CCNode first makes this a real run-time lookup, as for code that holds only a
    // CCNode pointer; from CCNodeRGBA it would be a plain upcast.
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(static_cast<CCNode*>(node));
    ASSERT_NE(rgba, nullptr);
    rgba->setOpacity(10);
    EXPECT_EQ(node->getOpacity(), 10);
}

}  // namespace
