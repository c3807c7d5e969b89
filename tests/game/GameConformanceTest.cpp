// GameConformanceTest.cpp: the game's counting-number action and frame-animation
// player checked for the answers scripts rely on where the engine's other
// actions drive them (inside sequences and repeats, across skipped frames), and
// the layout dictionary's float lookups at the edge of the float range.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include "action/NumberTo.h"
#include "actions/CCActionInterval.h"
#include "animation/Animation.h"
#include "animation/AnimationDataManager.h"
#include "game/animation/AnimationFileBuilder.h"
#include "gui/UILabel.h"
#include "nodes/CCNode.h"
#include "reader/CSJsonDictionary.h"
#include "reader/DictionaryHelper.h"
#include "support/PausedDirectorFixture.h"

namespace {

class GameConformanceTest : public PausedDirectorTest {
protected:
    GameConformanceTest() : PausedDirectorTest(64, 64) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/game-conformance-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        AnimationDataManager::disposeAnimationDataManager();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        PausedDirectorTest::TearDown();
    }

    // An animation file of one layer hidden in every frame: it loads nothing
    // and draws nothing, so only the container moves.
    std::string hiddenFile(const std::string& name, int frames, unsigned char fps) {
        anim_test::AnimationFile f;
        f.fps = fps;
        f.layers = {std::vector<anim_test::Record>(static_cast<std::size_t>(frames), anim_test::hidden())};
        const std::string path = dir + "/" + name;
        anim_test::writeAnimation(path, f);
        return path;
    }

    std::string dir;
};

// The last step of a count shows its end value exactly, also where a sequence
// or a repeat ends it (they pass t = 1 without the count's own clock running
// out), and for ranges whose float arithmetic does not land on it.
TEST_F(GameConformanceTest, ACountEndsOnItsLastNumberInsideSequencesAndRepeats) {
    struct Case {
        float from, to;
        const char* last;
    };
    const Case cases[] = {
        {0, 100, "100"},
        {-9.9f, 120, "120"},         // -9.9 + 129.9 rounds to 119.99999
        {100000000, 3, "3"},         // the distance rounds to 1e8, and 1e8 - 1e8 is 0
        {-1000000000, 1, "1"},
        {12.5f, -40, "-40"},
    };
    enum class Wrap { Sequence, Repeat };
    for (const Case& c : cases) {
        for (Wrap wrap : {Wrap::Sequence, Wrap::Repeat}) {
            SCOPED_TRACE(testing::Message() << c.from << " to " << c.to
                                            << (wrap == Wrap::Sequence ? " in a sequence" : " repeated"));
            UILabel* label = UILabel::create();
            NumberTo* count = NumberTo::create(0.5f, c.from, c.to);
            count->setPrefix("n=");
            count->setTarget(kNtoUILabel, label);
            CCActionInterval* outer = wrap == Wrap::Sequence
                                          ? static_cast<CCActionInterval*>(
                                                CCSequence::createWithTwoActions(count, CCDelayTime::create(0.5f)))
                                          : static_cast<CCActionInterval*>(CCRepeat::create(count, 2));
            CCNode* host = CCNode::create();
            outer->startWithTarget(host);
            outer->step(0);
            // Steps that never land on the count's end: it is reached from inside.
            for (int i = 0; i < 8 && !outer->isDone(); ++i) outer->step(0.15f);
            EXPECT_TRUE(outer->isDone());
            EXPECT_EQ(std::string(label->getStringValue()), std::string("n=") + c.last);
        }
    }
}

// A move or a turn of the container over the whole file reaches its target in
// the first pass even when a long frame skips the last frames, and the next
// pass of a repeat leaves the container there.
TEST_F(GameConformanceTest, AMoveReachesItsTargetWhenTheLastFramesAreSkipped) {
    const std::string file = hiddenFile("walk.anim", 10, 10);  // 1 second
    CCNode* parent = CCNode::create();
    Animation* walk = Animation::create(file.c_str(), parent);
    ASSERT_NE(walk, nullptr);
    CCNode* container = walk->getContainer();
    container->setPosition(CCPoint(5, 5));
    container->setRotation(10);
    walk->move(CCPoint(95, 50), 0, -1);
    walk->rotate(100, 0, -1);

    CCRepeat* twice = CCRepeat::create(walk, 2);
    twice->startWithTarget(parent);
    twice->step(0);
    // Frames 4 and 8 of the first pass, then one long frame into the second.
    for (float dt : {0.42f, 0.42f}) twice->step(dt);
    EXPECT_NEAR(container->getPositionX(), 85, 1e-3);
    twice->step(0.42f);
    EXPECT_NEAR(container->getPositionX(), 95, 1e-3) << "the first pass ended";
    EXPECT_NEAR(container->getPositionY(), 50, 1e-3);
    EXPECT_NEAR(container->getRotation(), 100, 1e-3);
    for (int i = 0; i < 3; ++i) {
        twice->step(0.2f);
        EXPECT_NEAR(container->getPositionX(), 95, 1e-3) << "the second pass does not move it";
        EXPECT_NEAR(container->getRotation(), 100, 1e-3);
    }
}

// The facade narrows a number to the nearest float: printed at a float's full
// precision, the largest float reads as a double a little above it, and it is
// still that float; only what rounds past it is out of range.
TEST(GameJsonConformanceTest, FloatLookupsRoundToTheNearestFloatUpToTheLargest) {
    struct Case {
        const char* text;
        float want;
    };
    const Case cases[] = {
        {"3.40282347e+38", FLT_MAX},
        {"-3.40282347e+38", -FLT_MAX},
        {"3.4028235e38", FLT_MAX},
        {"3.4028234663852886e38", FLT_MAX},
        {"0.1", 0.1f},
        {"1e-50", 0.0f},
        {"3.4028235677973362e38", FLT_MAX},
        {"3.4028235677973366e38", 0.0f},  // halfway to the next power of two: rounds past it
        {"3.5e38", 0.0f},                 // beyond: the default
        {"-1e300", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cs::CSJsonDictionary d;
        d.initWithDescription((std::string(R"({"v":)") + c.text + "}").c_str());
        EXPECT_EQ(DictionaryHelper::shareHelper()->getFloatValue_json(&d, "v"), c.want);
    }
}

}  // namespace
