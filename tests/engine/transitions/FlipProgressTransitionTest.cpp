// FlipProgressTransitionTest.cpp: the flip transitions (scenes turned through the
// camera) and the progress transitions (a scene's picture revealed or hidden by
// a progress timer): their pictures half way and at the end, and the scene
// events around them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCTransition.h"
#include "layers_scenes/CCTransitionProgress.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCProgressTimer.h"
#include "nodes/CCCamera.h"
#include "platform/CCGL.h"
#include "scheduler/CCScheduler.h"
#include "sprite_nodes/CCSprite.h"
#include "ColourTransitionFixture.h"
#include "LoggingScene.h"

namespace {

using transition_test::Calls;
using transition_test::LoggingScene;
using transition_test::Make;
using transition_test::kHeight;
using transition_test::kWidth;
using transition_test::Rgb;

// Steps a paused clock through transitions made with a length of 1 second, and checks pixels,
// flags and events at chosen moments. Most tests call start with a maker; it returns with the
// transition entered at time 0 and the log holding only what happened since the transition was
// asked for. Each scheduler update then stands for elapsed time. The end takes three moves in
// order: an update past 1 second, an update(0) for the hand-over and a drawScene that makes the in
// scene the running one. The rounds of a loop share one director, so those built on start finish
// their hand-over before the next begins.
class FlipProgressTransitionTest : public transition_test::ColourTransitionTest {};

}  // namespace

TEST_F(FlipProgressTransitionTest, EachFlipTurnsTheOutSceneAwayThenTheInSceneOn) {
    const std::pair<const char*, Make> cases[] = {
        {"flip x", [](CCScene* s) { return CCTransitionFlipX::create(1, s, kCCTransitionOrientationRightOver); }},
        {"flip x left", [](CCScene* s) { return CCTransitionFlipX::create(1, s, kCCTransitionOrientationLeftOver); }},
        {"flip y", [](CCScene* s) { return CCTransitionFlipY::create(1, s, kCCTransitionOrientationUpOver); }},
        {"flip y down", [](CCScene* s) { return CCTransitionFlipY::create(1, s, kCCTransitionOrientationDownOver); }},
        {"flip angular", [](CCScene* s) { return CCTransitionFlipAngular::create(1, s, kCCTransitionOrientationLeftOver); }},
        {"zoom flip x", [](CCScene* s) { return CCTransitionZoomFlipX::create(1, s, kCCTransitionOrientationRightOver); }},
        {"zoom flip y", [](CCScene* s) { return CCTransitionZoomFlipY::create(1, s, kCCTransitionOrientationUpOver); }},
        {"zoom flip angular",
         [](CCScene* s) { return CCTransitionZoomFlipAngular::create(1, s, kCCTransitionOrientationRightOver); }},
    };
    for (const auto& c : cases) {
        // Names the case in the message of a failure, which would otherwise give just a line that
        // all the rounds share.
        SCOPED_TRACE(c.first);
        LoggingScene* out = nullptr;
        LoggingScene* in = nullptr;
        CCTransitionScene* t = start(c.second, out, in);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isInSceneOnTop());
        EXPECT_EQ(log, (Calls{"out.exitStart", "in.enter"}));
        // Entered is not the same as visible: the in scene has had its enter event and lies on
        // top, so unless it were hidden it would cover the out scene's turn.
        EXPECT_FALSE(in->isVisible());

        director->getScheduler()->update(0.2f);  // the out scene is turning away
        EXPECT_TRUE(out->isVisible());
        EXPECT_FALSE(in->isVisible());
        // A camera is dirty once it has been moved from its default place, so this shows that the
        // turn goes through the camera.
        EXPECT_TRUE(out->getCamera()->isDirty());
        // (32, 24) is the middle of the 64 x 48 window, which a scene turning about its centre
        // still covers however narrow it looks.
        EXPECT_TRUE(isRed(pixel(32, 24)));

        director->getScheduler()->update(0.55f);  // the in scene is turning on
        EXPECT_FALSE(out->isVisible());
        EXPECT_TRUE(in->isVisible());
        EXPECT_TRUE(isBlue(pixel(32, 24)));

        expectHandedOver(in);
        // finish puts both cameras back.
        EXPECT_FALSE(in->getCamera()->isDirty());
        EXPECT_FALSE(out->getCamera()->isDirty());
        // The zoom kinds change the scale as they turn, so they have to end at exactly full size;
        // the plain kinds meet the same check.
        EXPECT_FLOAT_EQ(in->getScale(), 1.0f);
    }
}

TEST_F(FlipProgressTransitionTest, FlipOrientationChoosesTheSideTheInSceneTurnsFrom) {
    // Half way through its turn the in scene's eye sits on the side it turns
    // from: right-over swings it from angle 270 (eye at -x), left-over from 90.
    struct Case {
        const char* name;
        Make make;
        bool eyeOnPositiveSide;
    };
    const Case cases[] = {
        {"x right", [](CCScene* s) { return CCTransitionFlipX::create(1, s, kCCTransitionOrientationRightOver); },
         false},
        {"x left", [](CCScene* s) { return CCTransitionFlipX::create(1, s, kCCTransitionOrientationLeftOver); }, true},
        {"y up", [](CCScene* s) { return CCTransitionFlipY::create(1, s, kCCTransitionOrientationUpOver); }, false},
        {"y down", [](CCScene* s) { return CCTransitionFlipY::create(1, s, kCCTransitionOrientationDownOver); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingScene* out = nullptr;
        LoggingScene* in = nullptr;
        ASSERT_NE(start(c.make, out, in), nullptr);
        // 0.6 s is 0.1 s into the in scene's half, so its eye is still well off to one side. Near
        // the end the eye comes back to the front and the sign of x or y would tell nothing.
        director->getScheduler()->update(0.6f);
        float ex = 0, ey = 0, ez = 0;
        in->getCamera()->getEyeXYZ(&ex, &ey, &ez);
        // FlipX swings about the vertical axis (x moves); FlipY tilts first by
        // angle X 90 so the same swing moves the eye up or down (y).
        const float side = (std::string(c.name)[0] == 'x') ? ex : ey;
        EXPECT_EQ(side > 0, c.eyeOnPositiveSide) << ex << " " << ey << " " << ez;
        // Takes the clock to 1.6 s and completes the hand-over, so that the next case starts from
        // a plain running scene and not from inside a transition.
        director->getScheduler()->update(1);
        director->getScheduler()->update(0);
        director->drawScene();
        EXPECT_EQ(director->getRunningScene(), in);
    }
}

// The timer draws a picture of one scene over the other. A start of 100 means the out scene's
// picture shrinks away; the 0 of "in out" means the in scene's picture grows from nothing.
TEST_F(FlipProgressTransitionTest, EachProgressTransitionShowsAPictureThroughItsTimer) {
    struct Case {
        const char* name;
        Make make;
        CCProgressTimerType type;
        float startPercentage;
        // Half way: where the out scene's colour shows and where the in scene's.
        int redX, redY, blueX, blueY;
    };
    // Pixel rows count from the bottom, as glReadPixels does: "vertical" expects red at y = 4,
    // near the bottom, and blue at y = 44, near the top. A redX of -1 marks the radial kinds,
    // which get the left and right comparison in place of fixed points.
    const Case cases[] = {
        {"radial ccw", [](CCScene* s) { return CCTransitionProgressRadialCCW::create(1, s); },
         kCCProgressTimerTypeRadial, 100, -1, -1, -1, -1},
        {"radial cw", [](CCScene* s) { return CCTransitionProgressRadialCW::create(1, s); },
         kCCProgressTimerTypeRadial, 100, -1, -1, -1, -1},
        {"horizontal", [](CCScene* s) { return CCTransitionProgressHorizontal::create(1, s); },
         kCCProgressTimerTypeBar, 100, 60, 24, 4, 24},
        {"vertical", [](CCScene* s) { return CCTransitionProgressVertical::create(1, s); }, kCCProgressTimerTypeBar,
         100, 32, 4, 32, 44},
        {"in out", [](CCScene* s) { return CCTransitionProgressInOut::create(1, s); }, kCCProgressTimerTypeBar, 0, 2,
         2, 32, 24},
        {"out in", [](CCScene* s) { return CCTransitionProgressOutIn::create(1, s); }, kCCProgressTimerTypeBar, 100,
         32, 24, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingScene* out = nullptr;
        LoggingScene* in = nullptr;
        CCTransitionScene* t = start(c.make, out, in);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->isInSceneOnTop());
        EXPECT_EQ(log, (Calls{"out.exitStart", "in.enter"}));
        // The tag is the one way in to the timer. The dynamic_cast gives null both for a missing
        // child and for one of another type, and the assertion stops the test before it is used.
        auto* timer = dynamic_cast<CCProgressTimer*>(t->getChildByTag(kCCTransitionProgressNodeTag));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getType(), c.type);
        EXPECT_FLOAT_EQ(timer->getPercentage(), c.startPercentage);
        // A picture drawn into a texture by GL has its bottom row first, so the sprite must be
        // flipped to stand upright.
        EXPECT_TRUE(timer->getSprite()->isFlipY());

        director->getScheduler()->update(0.5f);
        // One check serves both directions, since 100 falling to 0 and 0 rising to 100 are each at
        // 50 half way.
        EXPECT_NEAR(timer->getPercentage(), 50, 1);
        if (c.redX >= 0) {
            EXPECT_TRUE(isRed(pixel(c.redX, c.redY)));
            EXPECT_TRUE(isBlue(pixel(c.blueX, c.blueY)));
        } else {
            // Half a sweep: one side of the picture is gone, the other still shows.
            const Rgb left = pixel(8, 24);
            const Rgb right = pixel(56, 24);
            EXPECT_TRUE((isRed(left) && isBlue(right)) || (isBlue(left) && isRed(right)));
        }

        // The hand-over takes the timer out of the transition, which could free it; this reference
        // keeps it alive for the two checks that follow, and the release after them balances it.
        timer->retain();
        expectHandedOver(in);
        // Removed from the transition with cleanup: its action is gone.
        EXPECT_EQ(timer->getParent(), nullptr);
        EXPECT_EQ(timer->numberOfRunningActions(), 0u);
        timer->release();
    }
}

// The transitions that show pictures of their scenes capture a clipping node
// as the screen shows it: the out scene's red is clipped to the left half of
// the window, and at the start the picture shows it there alone; with the
// depth test on (a game's choice) as well.
TEST_F(FlipProgressTransitionTest, PicturesOfScenesKeepTheirClipping) {
    const std::pair<const char*, Make> kinds[] = {
        {"cross fade", [](CCScene* s) { return CCTransitionCrossFade::create(1, s); }},
        {"radial ccw", [](CCScene* s) { return CCTransitionProgressRadialCCW::create(1, s); }},
        {"horizontal", [](CCScene* s) { return CCTransitionProgressHorizontal::create(1, s); }},
    };
    // Six rounds cover three kinds twice: k % 3 picks the kind and k >= 3 turns the depth test on,
    // so k = 4 is "radial ccw" with it.
    for (int k = 0; k < 6; ++k) {
        const auto& c = kinds[k % 3];
        const bool depthTest = k >= 3;
        SCOPED_TRACE(testing::Message() << c.first << (depthTest ? ", depth test on" : ""));
        director->setDepthTest(depthTest);
        CCScene* out = CCScene::create();
        // The stencil is a 32 x 48 layer, half the window. Its white never shows: it only marks
        // where the red layer, which by itself fills the window, may be drawn.
        CCClippingNode* clip = CCClippingNode::create(CCLayerColor::create(ccc4(255, 255, 255, 255), kWidth / 2, kHeight));
        clip->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255)));
        out->addChild(clip);
        director->replaceScene(out);
        director->getScheduler()->update(0);
        director->drawScene();
        // The clipping is first proved on the scene drawn directly, so that a later failure points
        // to the transition's picture and not to the clipping node.
        ASSERT_TRUE(isRed(pixel(16, 24)));
        ASSERT_FALSE(isRed(pixel(48, 24)));

        CCScene* in = CCScene::create();
        in->addChild(CCLayerColor::create(ccc4(0, 0, 255, 255)));
        director->replaceScene(c.second(in));
        director->getScheduler()->update(0);
        director->drawScene();
        // No time has passed, so the picture is still at its start: full strength in the cross
        // fade, 100 percent in the progress kinds.
        director->getScheduler()->update(0);
        EXPECT_TRUE(isRed(pixel(16, 24)));
        const Rgb right = pixel(48, 24);
        EXPECT_FALSE(isRed(right)) << right.r << "," << right.g << "," << right.b;
        // Cuts the transition short by putting the in scene in its place, as only the first
        // picture matters here.
        director->replaceScene(in);
        director->getScheduler()->update(0);
        director->drawScene();
    }
    // The last three rounds leave the depth test on; it is switched off so that nothing drawn
    // later with this director inherits it.
    director->setDepthTest(false);
}

// Both sweeps are stopped half way and read at the same point, (8, 24) in the left half. Opposite
// directions uncover opposite halves, so exactly one of the two reads must be red.
TEST_F(FlipProgressTransitionTest, RadialSweepsTurnOppositeWays) {
    Rgb ccwLeft{}, cwLeft{};
    for (bool cw : {false, true}) {
        LoggingScene* out = nullptr;
        LoggingScene* in = nullptr;
        // The lambda states its return type because its two branches return pointers to different
        // classes, from which none could be deduced.
        CCTransitionScene* t = start(
            [cw](CCScene* s) -> CCTransitionScene* {
                if (cw) return CCTransitionProgressRadialCW::create(1, s);
                return CCTransitionProgressRadialCCW::create(1, s);
            },
            out, in);
        ASSERT_NE(t, nullptr);
        auto* timer = static_cast<CCProgressTimer*>(t->getChildByTag(kCCTransitionProgressNodeTag));
        EXPECT_EQ(timer->isReverseDirection(), cw);
        director->getScheduler()->update(0.5f);
        (cw ? cwLeft : ccwLeft) = pixel(8, 24);
        director->getScheduler()->update(1);
        director->getScheduler()->update(0);
        director->drawScene();
    }
    EXPECT_NE(isRed(ccwLeft), isRed(cwLeft));
}

// Each update here is of 0 seconds, so the hand-over cannot come from the 1 second asked for.
TEST_F(FlipProgressTransitionTest, ThePlainProgressTransitionHandsOverAtOnce) {
    LoggingScene* out = nullptr;
    LoggingScene* in = nullptr;
    CCTransitionScene* t = start([](CCScene* s) { return CCTransitionProgress::create(1, s); }, out, in);
    ASSERT_NE(t, nullptr);
    // It has no timer to run: it finished in its enter, and the hand-over ran.
    EXPECT_EQ(t->getChildByTag(kCCTransitionProgressNodeTag), nullptr);
    director->getScheduler()->update(0);
    director->drawScene();
    EXPECT_EQ(director->getRunningScene(), in);
    // All four events are present because start last cleared the log before it made the
    // transition.
    EXPECT_EQ(log, (Calls{"out.exitStart", "in.enter", "out.exit", "in.enterDone"}));
}

// A creator given no scene returns null and not a transition with nothing to lead to. start passes
// such a null on to its caller, which is why the other tests assert on its result first.
TEST_F(FlipProgressTransitionTest, WithoutASceneEveryCreatorIsNull) {
    EXPECT_EQ(CCTransitionFlipX::create(1, nullptr, kCCTransitionOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionFlipY::create(1, nullptr, kCCTransitionOrientationUpOver), nullptr);
    EXPECT_EQ(CCTransitionFlipAngular::create(1, nullptr, kCCTransitionOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionZoomFlipX::create(1, nullptr, kCCTransitionOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionZoomFlipY::create(1, nullptr, kCCTransitionOrientationUpOver), nullptr);
    EXPECT_EQ(CCTransitionZoomFlipAngular::create(1, nullptr, kCCTransitionOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionProgress::create(1, nullptr), nullptr);
    EXPECT_EQ(CCTransitionProgressRadialCCW::create(1, nullptr), nullptr);
    EXPECT_EQ(CCTransitionProgressInOut::create(1, nullptr), nullptr);
}
