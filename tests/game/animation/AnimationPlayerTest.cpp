// AnimationPlayerTest.cpp: animations played at chosen times and checked by
// frame index, node state and pixels; the container's move and rotation;
// nodes inserted into layers; clipping; the cache; and the lifetimes of the
// container, the data and the inserted nodes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "animation/Animation.h"
#include "animation/AnimationData.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCClippingNode.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

using namespace anim_test;
using render_test::Pixel;

namespace {

// Plays small animation files, written into a temporary resource folder, under a parent node and
// checks the container node, its children and pixels read back from the screen. The fixture's
// play() writes a file, creates the animation and starts it. Tests that place, move or clip the
// container before the start call Animation::create and startWithTarget themselves. Time is mostly
// set by hand with update(t), where t is the fraction of the whole run, so the results do not
// depend on a clock; one test lets an action manager drive it instead.
const Pixel kNone{0, 0, 0, 0};

// A record of the white image 0 at (x, y), anchored at its lower left corner
// by the image, tinted with the colour.
Record white(float x, float y, unsigned char r = 255, unsigned char g = 255, unsigned char b = 255) {
    Record rec = at(0, x, y);
    rec.red = r;
    rec.green = g;
    rec.blue = b;
    return rec;
}

// One layer whose frame i shows the image at (i, 2 * i).
AnimationFile countingFile(int frames, unsigned char fps) {
    AnimationFile f;
    f.fps = fps;
    f.resources = {"w.png"};
    f.images = {{"w.png", 0, 0}};
    std::vector<Record> layer;
    // Each frame has its own position, so a node's x tells which frame was last applied: frame 24
    // puts it at (24, 48).
    for (int i = 0; i < frames; ++i) layer.push_back(white(static_cast<float>(i), 2.0f * i));
    f.layers = {layer};
    // Tests that start from countingFile(0, ...) and then fill in their own layers set frameCount
    // to -1, so that this explicit 0 does not stay.
    if (frames == 0) f.frameCount = 0;
    return f;
}

// The frame shown at t when the action lasts `frames` frames.
float timeOf(int frame, int frames) { return (frame + 0.5f) / static_cast<float>(frames); }

// Gives nullptr for no child as well as for several, so callers assert on the result before using
// it. The count is checked first because a CCNode that never had a child has no children array.
CCNode* onlyChild(CCNode* node) {
    if (node->getChildrenCount() != 1) return nullptr;
    return static_cast<CCNode*>(node->getChildren()->objectAtIndex(0));
}

}  // namespace

class AnimationPlayerTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        writeImage("w.png", 8, 8, ccc4(255, 255, 255, 255));
        parent = CCNode::create();
        // create() hands out an autoreleased node; this reference keeps it valid through the whole
        // test, whatever pools are drained, until TearDown releases it.
        parent->retain();
    }

    void TearDown() override {
        // Released before the base class runs, so the fixture's own reference is gone before the
        // caches are emptied and the resource folder is deleted.
        parent->release();
        AnimationTest::TearDown();
    }

    // Returns nullptr when create refuses the file, so tests assert before using it. The animation
    // is autoreleased: a test that needs it destroyed at a certain point must wrap the call in a
    // pool of its own.
    Animation* play(const std::string& name, const AnimationFile& file) {
        Animation* animation = Animation::create(write(name, file).c_str(), parent);
        if (animation != nullptr) animation->startWithTarget(parent);
        return animation;
    }

    CCNode* parent = nullptr;
};

TEST_F(AnimationPlayerTest, FramesFollowTheElapsedFraction) {
    Animation* a = play("count.anim", countingFile(48, 24));
    ASSERT_NE(a, nullptr);
    // 48 frames at 24 fps last 2 seconds, and half of that run is frame 24.
    EXPECT_FLOAT_EQ(a->getDuration(), 2.0f);
    EXPECT_EQ(a->getFrameCount(), 48);
    EXPECT_EQ(a->getFps(), 24);
    CCNode* container = a->getContainer();
    EXPECT_EQ(container->getParent(), parent);

    a->update(0.5f);
    EXPECT_EQ(a->getFrameIndex(), 24);
    CCNode* sprite = onlyChild(container);
    ASSERT_NE(dynamic_cast<CCSprite*>(sprite), nullptr);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 24);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 48);
    EXPECT_EQ(sprite->getZOrder(), 0);

    // timeOf aims at the middle of a frame: 47.5 / 48 times 48 is 47.5, which rounds down to 47.
    // Half a frame of margin keeps float rounding from landing on a neighbour.
    a->update(timeOf(47, 48));
    EXPECT_EQ(a->getFrameIndex(), 47);
    // At the end nothing changes: frame 47 stays on screen.
    a->update(1.0f);
    // The index is now the frame count, one past the last real frame, while the sprite keeps the
    // position of frame 47.
    EXPECT_EQ(a->getFrameIndex(), 48);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 47);
    EXPECT_TRUE(sprite->isVisible());

    // Times a script may pass by hand.
    a->update(-3.0f);
    EXPECT_EQ(a->getFrameIndex(), 0);
    a->update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(a->getFrameIndex(), 0);
    // 1e30 times 48 does not fit into an int; the index still ends at the frame count.
    a->update(1e30f);
    EXPECT_EQ(a->getFrameIndex(), 48);
}

TEST_F(AnimationPlayerTest, AFileWithoutFramesShowsNothing) {
    Animation* a = play("empty.anim", countingFile(0, 24));
    ASSERT_NE(a, nullptr);
    // Not compared with 0: CCActionInterval replaces a zero duration by FLT_EPSILON, about 1.2e-7,
    // so that elapsed time can be divided by it.
    EXPECT_LT(a->getDuration(), 1e-6f);
    for (float t : {0.0f, 0.5f, 1.0f}) a->update(t);
    EXPECT_EQ(a->getContainer()->getChildrenCount(), 0u);
}

TEST_F(AnimationPlayerTest, PixelsShowTheFrameImagePlaceAndColour) {
    AnimationFile f = countingFile(0, 10);
    f.frameCount = -1;
    Record faint = white(40, 40, 255, 255, 255);
    faint.opacity = 0;
    // The file lists one image, so index 9 names nothing. The two places, 10 and 40, are far
    // enough apart for the 8 pixel images never to overlap.
    f.layers = {{white(10, 10), hidden(), white(40, 40, 0, 0, 255), faint, at(9, 10, 10)}};
    Animation* a = play("pix.anim", f);
    ASSERT_NE(a, nullptr);

    const struct {
        int frame;
        Pixel at10, at40;
    } steps[] = {
        {0, {255, 255, 255, 255}, kNone},
        {1, kNone, kNone},                   // hidden
        {2, kNone, {0, 0, 255, 255}},        // moved and tinted blue
        {3, kNone, kNone},                   // opacity 0
        {4, kNone, kNone},                   // an image index past the list hides the layer
    };
    // The steps share one animation and run in order, so frame 2 also shows that a layer hidden in
    // frame 1 comes back.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.frame);
        a->update(timeOf(s.frame, 5));
        drawFrame(parent);
        // The probes lie inside the images: one at 10 covers 10 to 18, one at 40 covers 40 to 48,
        // so 12 and 44 are clear of the edges.
        EXPECT_TRUE(render_test::pixelNear(readPixel(12, 12), s.at10));
        EXPECT_TRUE(render_test::pixelNear(readPixel(44, 44), s.at40));
    }
}

TEST_F(AnimationPlayerTest, ALayerGetsItsSpriteWhenItFirstNamesAnImage) {
    AnimationFile f = countingFile(0, 10);
    f.frameCount = -1;
    f.images[0].anchorX = 0.25f;
    f.images[0].anchorY = 0.75f;
    // Index 254 keeps the image the layer already has. Before frame 3 there is none to keep, so
    // neither 254 nor a hidden record may create a sprite.
    f.layers = {{at(254, 5, 5), hidden(), at(254, 6, 6), at(0, 7, 8), at(254, 9, 9), hidden()}};
    Animation* a = play("late.anim", f);
    ASSERT_NE(a, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        a->update(timeOf(frame, 6));
        EXPECT_EQ(a->getContainer()->getChildrenCount(), 0u) << frame;
    }
    a->update(timeOf(3, 6));
    CCNode* sprite = onlyChild(a->getContainer());
    ASSERT_NE(sprite, nullptr);
    // The anchor comes from the image entry, not from the record; 0.25 and 0.75 differ, so swapped
    // axes would show.
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, 0.75f);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 8);

    a->update(timeOf(4, 6));  // keep: the transform moves, the image stays
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 9);
    a->update(timeOf(5, 6));  // hidden: back to the base values, all 0
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 0);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 0);
}

// A move spreads the way from the start position over the steps from first to last, with last -1
// meaning the final frame. For the whole file that is 9 steps of (10, 5), so frame 3 stands at (5
// + 30, 5 + 15) = (35, 20). Over frames 0 to 4 it is 4 steps of (22.5, 11.25), so frame 2 stands
// at (50, 27.5). A range of one frame has no steps and jumps to the target on that frame.
TEST_F(AnimationPlayerTest, TheContainerMovesAndTurnsBetweenTwoFrames) {
    const CCPoint start(5, 5);
    const CCPoint target(95, 50);
    struct Case {
        const char* what;
        int first, last;
        std::vector<std::pair<int, CCPoint>> expected;  // frame -> container position
    };
    const Case cases[] = {
        {"whole file", 0, -1, {{0, start}, {3, CCPoint(35, 20)}, {9, target}}},
        {"one frame", 5, 5, {{0, start}, {4, start}, {5, target}, {9, target}}},
        {"last before first: ignored", 3, 2, {{0, start}, {9, start}}},
        {"past the end: ignored", 0, 10, {{9, start}}},
        {"negative: ignored", -1, 4, {{9, start}}},
        // A frame skipped past the last one does not carry it beyond the target.
        {"skipped frames", 0, 4, {{2, CCPoint(50, 27.5f)}, {7, target}, {9, target}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Animation* a = Animation::create(write("m" + std::to_string(n++) + ".anim", countingFile(10, 10)).c_str(),
                                         parent);
        ASSERT_NE(a, nullptr);
        // Placed before startWithTarget, because the first start fixes the position the move
        // counts from.
        a->getContainer()->setPosition(start);
        a->move(target, c.first, c.last);
        a->startWithTarget(parent);
        for (const auto& step : c.expected) {
            a->update(timeOf(step.first, 10));
            EXPECT_NEAR(a->getContainer()->getPositionX(), step.second.x, 1e-3) << step.first;
            EXPECT_NEAR(a->getContainer()->getPositionY(), step.second.y, 1e-3) << step.first;
        }
    }

    Animation* turning = Animation::create(write("r.anim", countingFile(10, 10)).c_str(), parent);
    ASSERT_NE(turning, nullptr);
    turning->getContainer()->setRotation(10);
    turning->rotate(100, 0, 9);
    turning->startWithTarget(parent);
    turning->update(timeOf(3, 10));
    // From 10 to 100 degrees in 9 steps is 10 degrees a frame, so frame 3 gives 10 + 30 = 40.
    EXPECT_NEAR(turning->getContainer()->getRotation(), 40, 1e-3);
    turning->update(timeOf(9, 10));
    EXPECT_NEAR(turning->getContainer()->getRotation(), 100, 1e-3);

    // After the first start a target counts from the first-start position;
    // a repeated start does not take a new origin.
    turning->move(CCPoint(10, 0), 0, 0);
    turning->startWithTarget(parent);
    turning->update(0);
    EXPECT_NEAR(turning->getContainer()->getPositionX(), 10, 1e-3);
}

TEST_F(AnimationPlayerTest, AnInsertBeforeTheStartLeavesTheContainerWhereItIs) {
    Animation* a = Animation::create(write("i.anim", countingFile(4, 10)).c_str(), parent);
    ASSERT_NE(a, nullptr);
    a->getContainer()->setPosition(CCPoint(30, 30));
    a->move(CCPoint(60, 30), 0, 3);
    // insert applies the current frame to the node at once; that must not already set off the
    // pending move or disturb its origin.
    a->insert(CCSprite::create("w.png"), 0, kAsChild);
    EXPECT_FLOAT_EQ(a->getContainer()->getPositionX(), 30);
    a->startWithTarget(parent);
    a->update(timeOf(3, 4));
    EXPECT_FLOAT_EQ(a->getContainer()->getPositionX(), 60);
}

TEST_F(AnimationPlayerTest, InsertedNodesFollowTheirLayerOnTopOfTheirOwnState) {
    // A parent outside the animation: nodes inserted with kNotRemove or kRemove stay under it and
    // are only driven, while kAsChild puts the node into the container.
    CCNode* home = CCNode::create();
    parent->addChild(home);
    CCSprite* kept = CCSprite::create("w.png");
    CCSprite* removed = CCSprite::create("w.png");
    CCSprite* child = CCSprite::create("w.png");
    kept->setPosition(CCPoint(100, 0));
    kept->setScale(2);
    home->addChild(kept);
    home->addChild(removed);

    AnimationFile f = countingFile(3, 10);
    f.layers.push_back(f.layers[0]);
    f.layers.push_back(f.layers[0]);
    {
        // A pool of its own holds the autoreleased animation. With the retain below undone by
        // release(), the pop drops the last reference, so the animation is destroyed at a known
        // point. The inserted nodes were created before this push, so the outer pool keeps their
        // pointers valid for the checks afterwards.
        CCPoolManager::sharedPoolManager()->push();
        Animation* a = play("ins.anim", f);
        ASSERT_NE(a, nullptr);
        a->retain();
        a->insert(kept, 0, kNotRemove);
        a->insert(removed, 1, kRemove);
        a->insert(child, 2, kAsChild);
        a->insert(CCSprite::create("w.png"), 3, kAsChild);  // a layer past the list: ignored
        EXPECT_EQ(a->getFrameIndex(), 0);
        EXPECT_EQ(kept->getParent(), home);
        EXPECT_EQ(child->getParent(), a->getContainer());
        EXPECT_EQ(child->getZOrder(), 2);
        // Only child is in the container: the nodes of layers 0 and 1 live under home, and no
        // sprites were made for those layers.
        EXPECT_EQ(a->getContainer()->getChildrenCount(), 1u);
        // Frame 0 at once: base (100, 0) plus (0, 0); scale 2 plus 1.
        EXPECT_FLOAT_EQ(kept->getPositionX(), 100);
        EXPECT_FLOAT_EQ(kept->getScaleX(), 3);

        a->update(timeOf(2, 3));
        // Frame 2 adds (2, 4) to the node's own (100, 0). The sum is taken from the base state, so
        // offsets of earlier frames do not pile up.
        EXPECT_FLOAT_EQ(kept->getPositionX(), 102);
        EXPECT_FLOAT_EQ(kept->getPositionY(), 4);
        a->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    // The animation is gone: the kNotRemove node stays as the last frame left it.
    EXPECT_EQ(kept->getParent(), home);
    EXPECT_FLOAT_EQ(kept->getPositionX(), 102);
    // kRemove takes the node out of its parent when the animation goes, which leaves home with
    // kept alone.
    EXPECT_EQ(removed->getParent(), nullptr);
    EXPECT_EQ(home->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildrenCount(), 1u) << "the container left the parent";
}

TEST_F(AnimationPlayerTest, NodesThatAreNotSpritesAreDrivenButGetNoFrame) {
    AnimationFile f = countingFile(2, 10);
    f.layers[0][1].red = 10;
    // Copied after the tint was changed, so both layers carry red 10 in frame 1 and the colour
    // layer on layer 1 can show it.
    f.layers.push_back(f.layers[0]);
    Animation* a = play("plain.anim", f);
    ASSERT_NE(a, nullptr);
    CCNode* plain = CCNode::create();
    CCLayerColor* colour = CCLayerColor::create(ccc4(0, 0, 0, 255), 4, 4);
    a->insert(plain, 0, kAsChild);
    a->insert(colour, 1, kNotRemove);
    a->update(timeOf(1, 2));
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FLOAT_EQ(plain->getPositionY(), 2);
    EXPECT_EQ(colour->getColor().r, 10);
    EXPECT_EQ(colour->getColor().g, 255);

    // Replacing a layer's node takes the old one out of its parent.
    CCSprite* sprite = CCSprite::create("w.png");
    // The outgoing node was a child of the container; the autorelease pool still holds it, so its
    // parent can be asked for below.
    a->insert(sprite, 0, kAsChild);
    EXPECT_EQ(plain->getParent(), nullptr);
    // Inserting the same node again keeps it.
    a->insert(sprite, 0, kAsChild);
    EXPECT_EQ(sprite->getParent(), a->getContainer());
}

TEST_F(AnimationPlayerTest, AClipRectangleClipsTheLayerSprite) {
    AnimationFile f = countingFile(0, 10);
    f.frameCount = -1;
    f.layers = {{white(0, 0)}, {white(0, 0)}};
    f.layers[1][0].x = 30;
    Animation* a = Animation::create(write("clip.anim", f).c_str(), parent);
    ASSERT_NE(a, nullptr);
    a->getContainer()->setPosition(CCPoint(10, 10));
    // Set before the first update, since that is when the layer's sprite is made and put inside
    // the clipping node.
    a->setClipRect(CCRect(2, 2, 4, 4), 0);
    a->setClipRect(CCRect(0, 0, 1, 1), 2);   // no such layer
    a->setClipRect(CCRect(0, 0, 1, 1), -1);  // no such layer
    a->startWithTarget(parent);
    a->update(0);
    ASSERT_EQ(a->getContainer()->getChildrenCount(), 2u);
    CCClippingNode* clipper = dynamic_cast<CCClippingNode*>(a->getContainer()->getChildren()->objectAtIndex(0));
    ASSERT_NE(clipper, nullptr);
    EXPECT_FLOAT_EQ(clipper->getContentSize().width, 4);

    // CCClippingNode cuts with the stencil buffer, so bits left from earlier drawing could change
    // what passes.
    glClear(GL_STENCIL_BUFFER_BIT);
    drawFrame(parent);
    // The clipping node sits at (2, 2) in the container; its sprite at its origin.
    EXPECT_TRUE(render_test::pixelNear(readPixel(13, 13), Pixel{255, 255, 255, 255}));
    // The clip covers 12 to 16 on screen while the 8 pixel image reaches from 12 to 20. So (17,
    // 17) lies on the image and is empty only because of the clip.
    EXPECT_EQ(readPixel(17, 17), kNone) << "outside the 4x4 clip";
    EXPECT_TRUE(render_test::pixelNear(readPixel(46, 16), Pixel{255, 255, 255, 255})) << "layer 1 unclipped";
}

// The cache goes by the file name without its folder: b/x.anim holds 5 frames but plays the 2 of
// a/x.anim, which was loaded first. Test files with different content therefore need different
// names within one test.
TEST_F(AnimationPlayerTest, FilesOfOneNameShareOneCacheEntry) {
    write("a/x.anim", countingFile(2, 10));
    write("b/x.anim", countingFile(5, 10));
    Animation* first = Animation::create("a/x.anim", parent);
    Animation* second = Animation::create("b/x.anim", parent);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getData(), first->getData());
    EXPECT_EQ(second->getFrameCount(), 2);

    // A refused file is not cached: once mended it is read.
    writeBytes("fix.anim", {24, 0});
    EXPECT_EQ(Animation::create("fix.anim", parent), nullptr);
    write("fix.anim", countingFile(3, 10));
    EXPECT_NE(Animation::create("fix.anim", parent), nullptr);
}

TEST_F(AnimationPlayerTest, TheFrameRateChangesTheDurationOnly) {
    Animation* a = play("fps.anim", countingFile(24, 24));
    ASSERT_NE(a, nullptr);
    a->setFps(12);
    // 24 frames at 12 fps take 2 seconds, while getFps still reports the 24 of the file. A rate of
    // 0 is ignored and leaves the duration alone.
    EXPECT_FLOAT_EQ(a->getDuration(), 2.0f);
    EXPECT_EQ(a->getFps(), 24);
    a->setFps(0);
    EXPECT_FLOAT_EQ(a->getDuration(), 2.0f);
}

TEST_F(AnimationPlayerTest, CreateRefusesWhatCannotPlay) {
    write("ok.anim", countingFile(2, 10));
    write("still.anim", countingFile(2, 0));
    EXPECT_EQ(Animation::create("ok.anim", nullptr), nullptr);
    EXPECT_EQ(Animation::create(nullptr, parent), nullptr);
    EXPECT_EQ(Animation::create("missing.anim", parent), nullptr);
    EXPECT_EQ(Animation::create("still.anim", parent), nullptr) << "a frame rate of 0";
    // A refused create must not leave a container behind under the parent.
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(AnimationPlayerTest, LayersBeyond127Play) {
    AnimationFile f = countingFile(2, 10);
    // With 200 layers the indices run past 127, the top of a signed char, where a narrow type
    // would turn them negative. Layer 199 must keep its z order and still accept a node.
    for (int i = 1; i < 200; ++i) f.layers.push_back(f.layers[0]);
    Animation* a = play("many.anim", f);
    ASSERT_NE(a, nullptr);
    a->update(0);
    ASSERT_EQ(a->getContainer()->getChildrenCount(), 200u);
    CCNode* last = static_cast<CCNode*>(a->getContainer()->getChildren()->lastObject());
    EXPECT_EQ(last->getZOrder(), 199);
    a->insert(CCNode::create(), 199, kAsChild);
    // The inserted node takes the place of the sprite on layer 199, so the count stays the same.
    EXPECT_EQ(a->getContainer()->getChildrenCount(), 200u);
}

// What the animation draws with stays alive whatever the scripts or the cache
// do to it meanwhile (the sanitizer would report a use after free).
TEST_F(AnimationPlayerTest, TheContainerDataAndInsertedNodesOutliveOtherOwners) {
    Animation* a = play("life.anim", countingFile(4, 10));
    ASSERT_NE(a, nullptr);
    CCNode* holder = CCNode::create();
    parent->addChild(holder);
    // Draining this pool drops the reference from create(), which leaves holder as the node's only
    // owner. After removeAllChildrenWithCleanup the animation alone keeps the node alive.
    CCPoolManager::sharedPoolManager()->push();
    CCSprite* node = CCSprite::create("w.png");
    holder->addChild(node);
    CCPoolManager::sharedPoolManager()->pop();
    a->insert(node, 0, kRemove);
    holder->removeAllChildrenWithCleanup(true);  // the only other owner lets go

    // The cache lets go of the animation data in mid-play; the updates below still read every
    // frame from it.
    AnimationDataManager::disposeAnimationDataManager();
    a->getContainer()->removeFromParentAndCleanup(true);
    for (int frame = 0; frame < 4; ++frame) a->update(timeOf(frame, 4));
    EXPECT_FLOAT_EQ(node->getPositionX(), 3);
    // Updates do not put a container back that was taken out of its parent.
    EXPECT_EQ(a->getContainer()->getParent(), nullptr);
}

TEST_F(AnimationPlayerTest, AFinishedAnimationLeavesTheSceneThroughTheActionManager) {
    CCActionManager* manager = new CCActionManager();
    // After the pop the manager's references alone hold the actions, so each is destroyed when the
    // manager drops it, and its container goes with it.
    CCPoolManager::sharedPoolManager()->push();
    Animation* onParent = Animation::create(write("end.anim", countingFile(4, 10)).c_str(), parent);
    ASSERT_NE(onParent, nullptr);
    manager->addAction(onParent, parent, false);
    // An animation running on its own container, repeated: the move runs in
    // the first pass only.
    Animation* onItself = Animation::create("end.anim", parent);
    ASSERT_NE(onItself, nullptr);
    onItself->move(CCPoint(40, 0), 0, 3);
    manager->addAction(CCRepeat::create(onItself, 2), onItself->getContainer(), false);
    // A plain pointer without a retain: it is good only while the repeated animation lives, so it
    // is last read before the second pass ends.
    CCNode* moving = onItself->getContainer();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(parent->getChildrenCount(), 2u);

    // Steps a little longer than a frame, so float sums cannot fall short.
    manager->update(0);
    // 4 times 0.11 is 0.44 s, past the 0.4 s of one pass. The plain animation is over, and the
    // repeated one is in its second pass with the container still at 40.
    for (int i = 0; i < 4; ++i) manager->update(0.11f);
    EXPECT_EQ(parent->getChildrenCount(), 1u) << "the first animation ended and took its container";
    EXPECT_FLOAT_EQ(moving->getPositionX(), 40);
    // Now 0.88 s have passed, more than the 0.8 s of two passes, so the second container leaves
    // too.
    for (int i = 0; i < 4; ++i) manager->update(0.11f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(manager->getTargetCount(), 0u);
    manager->release();
}

TEST_F(AnimationPlayerTest, ACopyPlaysTheSameFileAndThereIsNoReverse) {
    Animation* a = play("copy.anim", countingFile(4, 10));
    ASSERT_NE(a, nullptr);
    // The changed rate and the clip are set on the original first, to show that a copy takes them
    // along: 4 frames at 5 fps last 0.8 s instead of 0.4 s.
    a->setFps(5);
    a->setClipRect(CCRect(0, 0, 2, 2), 0);
    // copy() returns a reference the caller owns; autorelease hands it to the pool.
    Animation* copy = static_cast<Animation*>(a->copy()->autorelease());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getData(), a->getData());
    EXPECT_FLOAT_EQ(copy->getDuration(), a->getDuration());
    // The data is shared but the container is not: each copy adds its own one to the same parent.
    EXPECT_NE(copy->getContainer(), a->getContainer());
    EXPECT_EQ(copy->getContainer()->getParent(), parent);
    copy->startWithTarget(parent);
    copy->update(0);
    EXPECT_NE(dynamic_cast<CCClippingNode*>(onlyChild(copy->getContainer())), nullptr);

    EXPECT_EQ(a->reverse(), nullptr);
    // Composites copy their parts.
    CCSequence* sequence = CCSequence::createWithTwoActions(a, CCDelayTime::create(1));
    ASSERT_NE(sequence, nullptr);
    EXPECT_NE(sequence->copy()->autorelease(), nullptr);
    // A sequence reverses by reversing its parts, and the animation has no reverse to give.
    EXPECT_EQ(sequence->reverse(), nullptr);
}

TEST_F(AnimationPlayerTest, FramesMissingFromTheCacheAreReloadedFromTheFile) {
    Animation* a = play("reload.anim", countingFile(3, 10));
    ASSERT_NE(a, nullptr);
    a->update(timeOf(0, 3));
    CCSprite* sprite = dynamic_cast<CCSprite*>(onlyChild(a->getContainer()));
    ASSERT_NE(sprite, nullptr);
    // Drops the shared frame cache between two frames. The lookup after the update runs on a new
    // cache, so it finds w.png only if the animation has loaded it again.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    a->update(timeOf(1, 3));
    EXPECT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("w.png"), nullptr);
    EXPECT_TRUE(sprite->isVisible());

    // A name that no resource provides: the layer shows nothing, and an
    // inserted sprite is hidden rather than given a frame it cannot have.
    AnimationFile f = countingFile(3, 10);
    // The resource list still holds only w.png, so no reload can supply this name.
    f.images[0].name = "elsewhere.png";
    Animation* lost = play("lost.anim", f);
    ASSERT_NE(lost, nullptr);
    lost->update(timeOf(0, 3));
    EXPECT_EQ(lost->getContainer()->getChildrenCount(), 0u);
    CCSprite* mine = CCSprite::create("w.png");
    lost->insert(mine, 0, kAsChild);
    lost->update(timeOf(1, 3));
    EXPECT_FALSE(mine->isVisible());
}
