// ActionTargetsTest.cpp: NumberTo on each kind of label and ProgressTo on a
// loading bar, stepped at chosen times; copies, prefixes, targets of the wrong
// class and targets that outlive their owners.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "action/NumberTo.h"
#include "action/ProgressTo.h"
#include "gui/UILabel.h"
#include "gui/UILoadingBar.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "nodes/CCNode.h"
#include "support/PausedDirectorFixture.h"
#include "textures/CCTextureCache.h"

// Runs NumberTo and ProgressTo against real labels and a real loading bar, with the time passed in
// by hand. The tests join an action to its target with setTarget, then either go through runTo,
// which calls startWithTarget and step, or call update directly with a fraction of the duration.
// The node handed to runTo is a mere host: the value lands in the object given to setTarget. The
// folder made by writeBar is remembered in dir, so that TearDown can delete it.
class ActionTargetsTest : public PausedDirectorTest {
protected:
    ActionTargetsTest() : PausedDirectorTest(64, 64) {}

    // Textures are dropped first, while the base fixture is still up. dir stays empty in a test
    // that does not call writeBar, and then there is no folder to delete.
    void TearDown() override {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        if (!dir.empty()) (void)std::system(("rm -rf '" + dir + "'").c_str());
        PausedDirectorTest::TearDown();
    }

    // A 200 x 20 image in a fresh folder.
    std::string writeBar() {
        std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
        // mkdtemp replaces the six X characters in place, so it is given the string's own buffer;
        // afterwards pattern holds the name of the real folder.
        std::string pattern = base + "/action-test-XXXXXX";
        EXPECT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        // Four bytes of 255 per pixel give opaque white. The row stride of 0 in the write call
        // means tightly packed rows, here 800 bytes each.
        std::vector<unsigned char> rgba(200 * 20 * 4, 255);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 200;
        image.height = 20;
        image.format = PNG_FORMAT_RGBA;
        const std::string file = dir + "/bar.png";
        EXPECT_NE(png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr), 0);
        return file;
    }

    // Starts the action on a node and runs it to the given fractions of its
    // duration (a first step of 0 starts the clock).
    template <typename Action>
    void runTo(Action* action, CCNode* host, const std::vector<float>& times,
               const std::function<void(float)>& check) {
        action->startWithTarget(host);
        action->step(0);
        float elapsed = 0;
        for (float t : times) {
            // step takes a time difference, so the time already run is subtracted: with a duration
            // of 2 and times 0.5 and 1, both steps are 1 second. The times must therefore rise.
            action->step(t * action->getDuration() - elapsed);
            elapsed = t * action->getDuration();
            check(t);
        }
    }

    std::string dir;
};

TEST_F(ActionTargetsTest, NumberToCountsIntoEachKindOfLabel) {
    CCNode* host = CCNode::create();
    CCLabelTTF* ttf = CCLabelTTF::create("", "Helvetica", 12);
    UILabel* label = UILabel::create();

    NumberTo* up = NumberTo::create(1.0f, 0, 100);
    up->setTarget(kNtoCCLabelTTF, ttf);
    runTo(up, host, {0.5f, 1.0f}, [&](float t) { EXPECT_STREQ(ttf->getString(), t < 1 ? "50" : "100") << t; });
    EXPECT_TRUE(up->isDone());

    NumberTo* down = NumberTo::create(1.0f, 0, -10);
    down->setPrefix("first");
    down->setPrefix("Score: a prefix far longer than thirty-one bytes ");
    down->setTarget(kNtoUILabel, label);
    // 0.55 of the way to -10 is -5.5 and the label shows -5, so the fraction is cut toward zero.
    // The second prefix has replaced the first, and the number follows it directly.
    runTo(down, host, {0.55f}, [&](float) {
        EXPECT_STREQ(label->getStringValue(), "Score: a prefix far longer than thirty-one bytes -5");
    });
    down->setPrefix(nullptr);
    down->update(1.0f);
    EXPECT_STREQ(label->getStringValue(), "-10");

    // A huge range stays inside int.
    NumberTo* huge = NumberTo::create(1.0f, 0, 1e30f);
    huge->setTarget(kNtoUILabel, label);
    huge->update(0.5f);
    EXPECT_STREQ(label->getStringValue(), "2147483647");
    // Converting NaN to int is undefined in C++, so the action has to settle on a number before
    // converting; the test pins it to 0.
    huge->update(std::nanf(""));
    EXPECT_STREQ(label->getStringValue(), "0");
}

TEST_F(ActionTargetsTest, NumberToLeavesTargetsOfAnotherClassAndCopiesWithoutTarget) {
    CCNode* host = CCNode::create();
    CCLabelTTF* ttf = CCLabelTTF::create("keep", "Helvetica", 12);
    UILabel* label = UILabel::create();
    label->setText("keep");

    struct Case {
        char kind;
        CCObject* target;
    };
    // Each pair names a kind whose class the target is not, or no kind at all.
    const Case cases[] = {{kNtoUILabel, ttf}, {kNtoCCLabelBMFont, ttf}, {kNtoCCLabelAtlas, ttf},
                          {kNtoCCLabelTTF, label}, {kNtoNone, ttf}, {static_cast<char>(99), ttf}};
    // Both labels are checked for each case, since either may be the target. A value that got
    // through would replace "keep" with 3 (half of 7, cut) or 7.
    for (const Case& c : cases) {
        NumberTo* action = NumberTo::create(1.0f, 0, 7);
        action->setTarget(c.kind, c.target);
        runTo(action, host, {0.5f, 1.0f}, [](float) {});
        EXPECT_STREQ(ttf->getString(), "keep") << static_cast<int>(c.kind);
        EXPECT_STREQ(label->getStringValue(), "keep") << static_cast<int>(c.kind);
    }

    NumberTo* configured = NumberTo::create(2.0f, 0, 9);
    configured->setTarget(kNtoCCLabelTTF, ttf);
    // copy() hands the caller a reference of its own, hence the release below. The duration is
    // carried over, but the kind and the target are not.
    NumberTo* copy = static_cast<NumberTo*>(configured->copy());
    EXPECT_EQ(copy->getTargetKind(), kNtoNone);
    EXPECT_EQ(copy->getTextTarget(), nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    runTo(copy, host, {1.0f}, [](float) {});
    EXPECT_STREQ(ttf->getString(), "keep");
    copy->release();

    // No target at all: runs and ends normally.
    NumberTo* bare = NumberTo::create(1.0f, 0, 3);
    runTo(bare, host, {1.0f}, [](float) {});
    EXPECT_TRUE(bare->isDone());
}

TEST_F(ActionTargetsTest, TargetsAreKeptAliveByTheAction) {
    // This inner pool takes the autoreleased references of the label and the action, so that pop
    // drops them at a known point; the explicit retains carry both objects past it.
    CCPoolManager::sharedPoolManager()->push();
    CCLabelTTF* ttf = CCLabelTTF::create("", "Helvetica", 12);
    ttf->retain();
    NumberTo* action = NumberTo::create(1.0f, 0, 4);
    action->retain();
    action->setTarget(kNtoCCLabelTTF, ttf);
    CCPoolManager::sharedPoolManager()->pop();
    // The count goes 1 at create, 2 at retain, 3 at setTarget and back to 2 at pop: one reference
    // is the test's, the other the action's.
    EXPECT_EQ(ttf->retainCount(), 2u);
    ttf->release();  // the owner lets go; the action still holds the label
    action->update(1.0f);
    EXPECT_STREQ(static_cast<CCLabelTTF*>(action->getTextTarget())->getString(), "4");
    action->setTarget(kNtoNone, nullptr);
    action->release();
}

TEST_F(ActionTargetsTest, ProgressToMovesALoadingBar) {
    CCNode* host = CCNode::create();
    UILoadingBar* bar = UILoadingBar::create();
    bar->loadTexture(writeBar().c_str());
    ASSERT_EQ(bar->getSize().width, 200);

    ProgressTo* action = ProgressTo::create(1.0f, 0, 100);
    action->setTarget(kPtoUILoadingBar, bar);
    // At 0.999 the value is 99.9 and the bar must show 99, so a bar that reads 100 has really
    // reached the end.
    runTo(action, host, {0.25f, 0.999f, 1.0f}, [&](float t) {
        const int want = t < 0.5f ? 25 : (t < 1.0f ? 99 : 100);
        EXPECT_EQ(bar->getPercent(), want) << t;
    });

    // Out of range and NaN values are left to the bar, which ignores them.
    ProgressTo* wild = ProgressTo::create(1.0f, 50, 1e30f);
    wild->setTarget(kPtoUILoadingBar, bar);
    wild->update(0.5f);
    EXPECT_EQ(bar->getPercent(), 100);
    wild->update(std::nanf(""));
    EXPECT_EQ(bar->getPercent(), 100);

    // Another class, or the progress-timer kind on a bar: nothing.
    ProgressTo* wrong = ProgressTo::create(1.0f, 0, 10);
    wrong->setTarget(kPtoCCProgressTimer, bar);
    wrong->update(1.0f);
    wrong->setTarget(kPtoUILoadingBar, host);
    wrong->update(1.0f);
    EXPECT_EQ(bar->getPercent(), 100);

    ProgressTo* copy = static_cast<ProgressTo*>(action->copy());
    EXPECT_EQ(copy->getProgressTarget(), nullptr);
    // With a target carried over by the copy, this would set the bar to 50.
    copy->update(0.5f);
    copy->release();
    EXPECT_EQ(bar->getPercent(), 100);
}
