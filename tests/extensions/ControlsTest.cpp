// ControlsTest.cpp: the labels, image view, buttons, check box, slider and
// loading bar: their looks read back as pixels, their size rules, and their
// events in order to the native listeners and the script engine.
#include <gtest/gtest.h>

#include <cmath>

#include "GuiTestSupport.h"
#include "actions/CCActionManager.h"
#include "control/CCScale9Sprite.h"
#include "director/CCDirector.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILoadingBar.h"
#include "gui/UISlider.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

using gui_test::EventLog;
using gui_test::Pixel;
using gui_test::RecordingEngine;
using gui_test::TouchRecorder;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kGrey{128, 128, 128, 255};
// What a read-back pixel holds where nothing was drawn, so comparing with it proves that a spot is
// empty.
const Pixel kNone{0, 0, 0, 0};

// Receives check-box and slider events.
class StateRecorder : public CCObject {
public:
    // Keeps a reference to the fixture's log, so the log has to outlive the recorder. Sharing it
    // with the script engine is what makes the order between native and script events visible.
    explicit StateRecorder(EventLog& log) : m_log(log) {}
    // The event is logged by its number: 0 for selected, 1 for unselected.
    void onCheck(CCObject*, CheckBoxEventType type) { m_log.entries.push_back("check:" + std::to_string(type)); }
    // Reads the percent while the event is being raised, so an entry such as "slide:0@50" also
    // proves that the value was stored before the listener was told. The cast is unchecked, so
    // only a slider may use this as its listener.
    void onSlide(CCObject* sender, SliderEventType type) {
        m_log.entries.push_back("slide:" + std::to_string(type) + "@" +
                                std::to_string(static_cast<UISlider*>(sender)->getPercent()));
    }

private:
    EventLog& m_log;
};

}  // namespace

// Fixture with solid-colour images whose sizes and colours tell looks apart. Most drawn widgets
// sit at (32, 32), so a 20-pixel image spans 22 to 42 on each axis and a 40-pixel one spans 12 to
// 52 across; the pixel coordinates in the tests follow from that.
class ControlsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Builds a colour function for writeGrid. The inner lambda copies the pixel, because it
        // outlives the call that made it.
        auto solid = [](Pixel p) { return [p](int, int) { return p; }; };
        writeGrid("red.png", 20, 20, 1, 1, solid(kRed));
        writeGrid("green.png", 20, 20, 1, 1, solid(kGreen));
        writeGrid("blue.png", 20, 20, 1, 1, solid(kBlue));
        writeGrid("grey.png", 20, 20, 1, 1, solid(kGrey));
        writeGrid("bar.png", 40, 8, 1, 1, solid(kGrey));
        writeGrid("progress.png", 40, 8, 1, 1, solid(kRed));
        // Left half red, right half green: tells which end of a bar shows.
        writeGrid("halves.png", 40, 8, 2, 1, [](int col, int) { return col == 0 ? kRed : kGreen; });
        // A cross: transparent except a 6x6 blue square in the middle of 20x20.
        writeGrid("cross.png", 20, 20, 10, 10, [](int col, int row) {
            return (col >= 4 && col <= 5 && row >= 4 && row <= 5) ? kBlue : kNone;
        });
    }
    // Puts a recording script engine in place that writes to the same log. It has to run before
    // the touches whose script events a test expects. Script entries start with the number given
    // to registerEventScript, as in "5:pushDown".
    RecordingEngine* installEngine() {
        RecordingEngine* engine = new RecordingEngine(log);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }
    // Runs the action manager for two frames (an action's first frame starts its clock).
    void advance(float seconds) {
        CCDirector::sharedDirector()->getActionManager()->update(seconds);
        CCDirector::sharedDirector()->getActionManager()->update(seconds);
    }
    // Filled by both the native recorders and the script engine. Tests that check several gestures
    // clear it between them, because joined() returns all that has gathered.
    EventLog log;
};

// Goes through the looks first plain and then nine-slice, checking the colour for the image chosen
// and two outer points for the area it covers.
TEST_F(ControlsTest, AButtonShowsTheImageOfItsLookPlainAndNineSlice) {
    UIButton* button = UIButton::create();
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getDescription(), "Button");
    button->loadTextures(path("red.png").c_str(), path("green.png").c_str(), path("blue.png").c_str());
    button->setPosition(CCPoint(32, 32));
    EXPECT_EQ(button->getSize().width, 20);
    EXPECT_EQ(button->getSize().height, 20);

    // A named step that brings the button into a look, with the colour expected at its centre.
    struct Look {
        const char* name;
        std::function<void()> set;
        Pixel centre;
    };
    // The order matters, since each look is entered from the one before: disabled follows pressed,
    // and the last entry checks that enabling the button leaves the disabled image.
    const Look looks[] = {
        {"normal", [&] { button->setBright(true); }, kRed},
        {"pressed", [&] { button->setBrightStyle(BRIGHT_HIGHLIGHT); }, kGreen},
        {"disabled", [&] { button->setBright(false); }, kBlue},
        {"normal again", [&] { button->setBright(true); }, kRed},
    };
    for (bool scale9 : {false, true}) {
        button->setScale9Enabled(scale9);
        if (scale9) {
            // Wider and lower than the 20 by 20 image, so each mode covers one outer point that
            // the other does not.
            button->setSize(CCSize(40, 10));
            EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
        }
        for (const Look& look : looks) {
            look.set();
            draw(button->getRenderer());
            EXPECT_EQ(pixel(32, 32), look.centre) << look.name << (scale9 ? " nine-slice" : " plain");
            // A nine-slice button is as wide as its size, a plain one as its image.
            EXPECT_EQ(pixel(49, 32), scale9 ? look.centre : kNone) << look.name;
            // The plain image reaches up to y = 42 and so covers 40, while the nine-slice one, 10
            // high, ends at 37.
            EXPECT_EQ(pixel(32, 40), scale9 ? kNone : look.centre) << look.name;
        }
    }
    // Back to plain: the ignore-size flag it had before is restored, so the
    // button takes its image's size again.
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(button->getSize().width, 20);
    button->setBright(false);
    // The virtual renderer is the node of the current look, so it changes as the button is
    // disabled.
    EXPECT_EQ(button->getVirtualRenderer(), button->getDisabledRenderer());
}

// Checks the size and title rules first, then the press: hidden images without the zoom, a scaled
// normal image with it.
TEST_F(ControlsTest, AButtonSizeFollowsItsNormalImageAndZoomsWhilePressed) {
    UIButton* button = UIButton::create();
    button->loadTextureNormal(path("bar.png").c_str());
    // Null and the empty name are both ignored: the earlier image and its 40 by 8 size stay.
    button->loadTextureNormal(nullptr);
    button->loadTextureNormal("");
    EXPECT_EQ(button->getSize().width, 40);
    EXPECT_EQ(button->getSize().height, 8);
    button->setTitleText("ok");
    EXPECT_STREQ(button->getTitleText(), "ok");
    button->setTitleColor(ccc3(1, 2, 3));
    button->setColor(ccc3(9, 9, 9));
    EXPECT_EQ(button->getTitleColor().b, 3) << "the title keeps its own colour";
    button->setFontSize(20);
    EXPECT_EQ(button->getTitleFontSize(), 20.0f);
    button->setFlipX(true);
    EXPECT_TRUE(button->isFlipX());
    // Flipping the button reaches its title as well as its images.
    EXPECT_TRUE(button->getTitleRenderer()->isFlipX());

    // Pressing without a pressed image hides the normal one.
    button->setFocused(true);
    EXPECT_FALSE(button->getNormalRenderer()->isVisible());
    EXPECT_TRUE(button->getPressedRenderer()->isVisible());
    button->setFocused(false);

    // The zoom runs as actions, which advance only on a running node.
    button->getRenderer()->onEnter();
    button->setPressedActionEnabled(true);
    button->setFocused(true);
    // The second update inside advance() moves the zoom by 0.1 seconds, which is enough for it to
    // reach its full scale.
    advance(0.1f);
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleX(), 1.1f);
    button->setFocused(false);
    advance(0.1f);
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleX(), 1.0f);
    // Pairs with the onEnter() called by hand above, since no scene runs this node.
    button->getRenderer()->onExit();

    UIZoomButton* zoom = UIZoomButton::create();
    ASSERT_NE(zoom, nullptr);
    // A zoom button is nine-slice and zooms on press from creation, with no setter called.
    EXPECT_TRUE(zoom->isScale9Enabled());
    EXPECT_TRUE(zoom->isPressedActionEnabled());
    zoom->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(zoom->isIgnoreContentAdaptWithSize()) << "a nine-slice button keeps its own size";
    EXPECT_FALSE(zoom->isFlipX());
}

TEST_F(ControlsTest, AButtonTapReachesTheListenerAndTheScriptInOrder) {
    installEngine();
    UIButton* button = UIButton::create();
    // The name becomes the prefix of the native entries in the log.
    button->setName("b");
    button->loadTextureNormal(path("red.png").c_str());
    // The test owns the reference from new and gives it up at the end, once the touches are over.
    TouchRecorder* recorder = new TouchRecorder(log);
    button->addTouchEventListener(recorder, toucheventselector(TouchRecorder::onTouch));
    button->registerEventScript(5);
    // The touch handlers are called directly, with no dispatcher or hit test in between.
    button->onTouchBegan(CCPoint(0, 0));
    button->onTouchEnded(CCPoint(0, 0));
    // At each stage the native listener hears first and the script second: 0 is the touch
    // beginning, 2 the touch ending.
    EXPECT_EQ(log.joined(), "b:0 5:pushDown b:2 5:releaseUp");
    button->unregisterEventScript();
    recorder->release();
}

// Follows one check box through selecting, disabling, a cancelled touch and deselecting. The state
// carries over from step to step, so the blocks depend on their order.
TEST_F(ControlsTest, ACheckBoxTogglesOnTapsAndShowsItsCrossPerLook) {
    installEngine();
    UICheckBox* box = UICheckBox::create();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->getDescription(), "CheckBox");
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_FALSE(box->getFrontCross()->isVisible());
    // The arguments are the box, the pressed box, the cross, the disabled box and the disabled
    // cross.
    box->loadTextures(path("grey.png").c_str(), path("green.png").c_str(), path("cross.png").c_str(),
                      path("red.png").c_str(), path("cross.png").c_str());
    EXPECT_EQ(box->getSize().width, 20);
    box->setPosition(CCPoint(32, 32));
    StateRecorder* recorder = new StateRecorder(log);
    box->addEventListener(recorder, checkboxselectedeventselector(StateRecorder::onCheck));
    box->registerEventScript(3);

    draw(box->getRenderer());
    EXPECT_EQ(pixel(32, 32), kGrey) << "unselected: no cross";

    box->onTouchBegan(CCPoint(32, 32));
    draw(box->getRenderer());
    // x = 25 lies inside the box but in a transparent part of the cross, so it shows the box's
    // colour whether or not the cross is drawn. x = 32 is the spot that shows the cross.
    EXPECT_EQ(pixel(25, 32), kGreen) << "the pressed box";
    box->onTouchEnded(CCPoint(32, 32));
    EXPECT_TRUE(box->getSelectedState());
    // The release is reported before the toggle, and the toggle goes to the native listener before
    // the script.
    EXPECT_EQ(log.joined(), "3:pushDown 3:releaseUp check:0 3:selected");
    draw(box->getRenderer());
    EXPECT_EQ(pixel(32, 32), kBlue) << "selected: the cross";
    EXPECT_EQ(pixel(25, 32), kGrey);

    // Disabled while selected: the disabled box and cross; enabled again: the
    // normal cross comes back.
    box->setBright(false);
    draw(box->getRenderer());
    EXPECT_EQ(pixel(25, 32), kRed);
    EXPECT_EQ(pixel(32, 32), kBlue);
    // Both crosses use the same image, so the blue pixel cannot tell which one is drawn; the
    // visibility flags do.
    EXPECT_FALSE(box->getFrontCross()->isVisible());
    box->setBright(true);
    EXPECT_TRUE(box->getFrontCross()->isVisible());
    EXPECT_FALSE(box->getFrontCrossDisabled()->isVisible());

    // A touch dragged out (focus lost) before release raises nothing.
    log.entries.clear();
    box->onTouchBegan(CCPoint(32, 32));
    // Losing focus is how a drag off the box is played here. The release then finds the box
    // unfocused, so neither releaseUp nor a toggle follows.
    box->setFocused(false);
    box->onTouchEnded(CCPoint(0, 0));
    EXPECT_EQ(log.joined(), "3:pushDown");
    EXPECT_TRUE(box->getSelectedState());

    log.entries.clear();
    box->onTouchBegan(CCPoint(32, 32));
    box->onTouchEnded(CCPoint(32, 32));
    // The same order as the first tap, now with the unselected event.
    EXPECT_EQ(log.joined(), "3:pushDown 3:releaseUp check:1 3:unSelected");
    EXPECT_FALSE(box->getSelectedState());

    box->setFlipY(true);
    EXPECT_TRUE(box->isFlipY());
    // The flip also reaches nodes that are hidden at the time, so a later change of look keeps it.
    EXPECT_TRUE(box->getFrontCrossDisabled()->isFlipY());
    // The box has to stop following its image before a set size can stretch it: 40 / 20 gives 2.0
    // across and 30 / 20 gives 1.5 upwards, for the cross as well as the box.
    box->ignoreContentAdaptWithSize(false);
    box->setSize(CCSize(40, 30));
    EXPECT_FLOAT_EQ(box->getBackGroundBox()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(box->getFrontCross()->getScaleY(), 1.5f);
    box->unregisterEventScript();
    recorder->release();
}

// Covers the way from a touch position to a percent, then from a percent to the ball's place and
// the cut of the progress bar, in plain and nine-slice modes.
TEST_F(ControlsTest, ASliderTakesItsPercentFromTouchesAndShowsIt) {
    installEngine();
    UISlider* slider = UISlider::create();
    ASSERT_NE(slider, nullptr);
    EXPECT_STREQ(slider->getDescription(), "Slider");
    EXPECT_EQ(slider->getPercent(), 0);
    // Without a bar the slider has no length: a touch gives 0, never NaN.
    slider->onTouchBegan(CCPoint(10, 0));
    EXPECT_EQ(slider->getPercent(), 0);
    slider->onTouchEnded(CCPoint(10, 0));

    slider->loadBarTexture(path("bar.png").c_str());
    slider->loadProgressBarTexture(path("progress.png").c_str());
    // The ball images are normal, pressed and disabled, in that order.
    slider->loadSlidBallTextures(path("green.png").c_str(), path("blue.png").c_str(), path("red.png").c_str());
    EXPECT_EQ(slider->getBarLength(), 40);
    StateRecorder* recorder = new StateRecorder(log);
    slider->addEventListener(recorder, sliderpercentchangedselector(StateRecorder::onSlide));
    slider->registerEventScript(4);

    // A touch position and the percent it should give.
    struct Case {
        float x;
        int percent;
    };
    // The bar is centred on the widget: x from -20 (0) to 20 (100).
    const Case cases[] = {{0, 50}, {-20, 0}, {30, 100}, {3.9f, 59}, {-100, 0}, {1e30f, 100}};
    // The percent is (x + 20) / 40 * 100, cut to a whole number and held within 0 and 100. For 3.9
    // that is 59.75, so 59; for 30 it is 125, so 100.
    for (const Case& c : cases) {
        log.entries.clear();
        slider->onTouchBegan(CCPoint(c.x, 0));
        EXPECT_EQ(slider->getPercent(), c.percent) << c.x;
        EXPECT_TRUE(slider->getSlidBallPressed()->isVisible());
        EXPECT_FALSE(slider->getSlidBallNormal()->isVisible());
        // The move stays at the same x, yet it raises another change event, because events follow
        // touches and not differences in value.
        slider->onTouchMoved(CCPoint(c.x, 0));
        slider->onTouchEnded(CCPoint(c.x, 0));
        EXPECT_TRUE(slider->getSlidBallNormal()->isVisible());
        const std::string p = std::to_string(c.percent);
        // The press is reported before the first change, and each change goes to the native
        // listener and then the script. The release adds only its own entry.
        EXPECT_EQ(log.joined(), "4:pushDown slide:0@" + p + " 4:percentChanged slide:0@" + p +
                                    " 4:percentChanged 4:releaseUp");
    }

    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);
    // The ball's position is measured from the bar's centre, so 0 percent puts it at the left end,
    // half of 40 away.
    EXPECT_EQ(slider->getSlidBallRenderer()->getPositionX(), -20);
    slider->setPercent(250);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(40);
    // In plain mode the progress bar is a sprite showing only part of its texture: 40 percent of
    // 40 is 16 pixels, at full height. The cast holds for this mode only.
    const CCRect cut = static_cast<CCSprite*>(slider->getProgressBarRenderer())->getTextureRect();
    EXPECT_EQ(cut.size.width, 16);
    EXPECT_EQ(cut.size.height, 8);

    slider->setPosition(CCPoint(32, 32));
    draw(slider->getRenderer());
    // 12 is the bar's left edge. The ball is 20 wide and centred at 28, so it spans 18 to 38 and
    // leaves this point and the next one uncovered.
    EXPECT_EQ(pixel(12 + 4, 32), kRed) << "the progress covers the first 40%";
    EXPECT_EQ(pixel(12 + 30, 32), kGrey) << "the bar beyond it";
    EXPECT_EQ(pixel(12 + 16, 32), kGreen) << "the ball at 40%";

    slider->setScale9Enabled(true);
    slider->setSize(CCSize(60, 8));
    // In nine-slice mode the length comes from the set size and no longer from the 40-pixel image.
    EXPECT_EQ(slider->getBarLength(), 60);
    slider->setPercent(40);
    const CCSize preferred = static_cast<CCScale9Sprite*>(slider->getProgressBarRenderer())->getPreferredSize();
    // 40 percent of 60. The progress bar is resized to this width, not cut as in plain mode.
    EXPECT_EQ(preferred.width, 24);
    EXPECT_EQ(preferred.height, 8);
    slider->unregisterEventScript();
    recorder->release();
}

// Checks where the visible part begins, which end of the texture it shows, and how the length is
// found with and without nine-slice.
TEST_F(ControlsTest, ALoadingBarCutsItsTextureFromEitherEnd) {
    UILoadingBar* bar = UILoadingBar::create();
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->getDescription(), "LoadingBar");
    bar->setPercent(50);
    EXPECT_EQ(bar->getPercent(), 100) << "no length yet: ignored";
    bar->loadTexture(path("halves.png").c_str());
    // An empty name leaves the loaded texture in place.
    bar->loadTexture("");
    EXPECT_EQ(bar->getSize().width, 40);
    bar->setPosition(CCPoint(32, 32));

    // One point that must show the texture and one just past its end that must be empty. A
    // negative insideX means that nothing should be visible, so only the outside point is read.
    struct Case {
        int direction;
        int percent;
        int insideX;
        Pixel inside;
        int outsideX;
    };
    // Left: from x = 12; right: mirrored, ending at x = 52.
    const Case cases[] = {
        {LoadingBarTypeLeft, 25, 14, kRed, 24},   {LoadingBarTypeLeft, 100, 50, kGreen, 54},
        {LoadingBarTypeRight, 25, 50, kRed, 40},  {LoadingBarTypeRight, 75, 24, kGreen, 20},
        {LoadingBarTypeLeft, 0, -1, kNone, 14},
    };
    // At 25 percent from the left the bar spans 12 to 22 and shows the red end. From the right it
    // spans 42 to 52 and is mirrored, so it is red there too. At 75 percent from the right it
    // starts at 22, and x = 24 shows the green half.
    for (const Case& c : cases) {
        bar->setDirection(c.direction);
        bar->setPercent(c.percent);
        EXPECT_EQ(bar->getPercent(), c.percent);
        draw(bar->getRenderer());
        if (c.insideX >= 0) {
            EXPECT_EQ(pixel(c.insideX, 32), c.inside) << c.direction << " " << c.percent;
        }
        EXPECT_EQ(pixel(c.outsideX, 32), kNone) << c.direction << " " << c.percent;
    }
    // The last case left the percent at 0, and it still reads 0 after values on both sides of the
    // range.
    bar->setPercent(101);
    bar->setPercent(-1);
    EXPECT_EQ(bar->getPercent(), 0);

    bar->setScale9Enabled(true);
    // Asking a nine-slice bar to follow its image's size has no effect.
    bar->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setSize(CCSize(300, 30));
    bar->setPercent(40);
    const CCSize preferred = static_cast<CCScale9Sprite*>(bar->getVirtualRenderer())->getPreferredSize();
    // 40 percent of 300. The height below is the texture's 8, not the 30 that was set.
    EXPECT_EQ(preferred.width, 120);
    EXPECT_EQ(preferred.height, 8);
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize()) << "the flag it had before nine-slice";
}

// First checks stretching and the switch to nine-slice and back, then the delay that tells a
// single tap from a double one.
TEST_F(ControlsTest, AnImageViewStretchesSwitchesModesAndCountsDoubleTaps) {
    installEngine();
    UIImageView* image = UIImageView::create();
    ASSERT_NE(image, nullptr);
    image->loadTexture(path("bar.png").c_str());
    EXPECT_EQ(image->getSize().width, 40);
    image->ignoreContentAdaptWithSize(false);
    image->setSize(CCSize(80, 8));
    // The 40-wide texture is scaled to the set width of 80.
    EXPECT_FLOAT_EQ(image->getVirtualRenderer()->getScaleX(), 2.0f);
    EXPECT_EQ(image->getContentSize().width, 40) << "the texture's size";
    // Turned back on so that the flag is true when nine-slice begins; the restored value is
    // checked after leaving that mode.
    image->ignoreContentAdaptWithSize(true);

    // Set while the view is still plain. The insets are kept through both switches, as the last
    // check on them shows.
    image->setCapInsets(CCRect(1, 1, 2, 2));
    image->setScale9Enabled(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    image->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    image->setFlipX(true);
    // A nine-slice image view ignores flipping.
    EXPECT_FALSE(image->isFlipX());
    // Shows that the renderer itself was replaced, not just a flag changed.
    EXPECT_NE(dynamic_cast<CCScale9Sprite*>(image->getVirtualRenderer()), nullptr);
    image->setScale9Enabled(false);
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(image->getSize().width, 40) << "the image reloaded from its name";
    EXPECT_EQ(image->getCapInsets().size.width, 2);

    // The double-click clock, driven in milliseconds.
    image->registerEventScript(8);
    image->setDoubleClickEnabled(true);
    image->onTouchBegan(CCPoint(0, 0));
    image->onTouchEnded(CCPoint(0, 0));
    image->checkDoubleClick(100);
    // With double click enabled, the release is held back while a second tap could still come, and
    // 100 milliseconds are not enough to settle it.
    EXPECT_EQ(log.joined(), "8:pushDown");
    image->checkDoubleClick(100);
    // Brings the total to 216 milliseconds, by which time the wait is over and the release is
    // reported.
    image->checkDoubleClick(16);
    EXPECT_EQ(log.joined(), "8:pushDown 8:releaseUp") << "a single tap, once its window closed";

    log.entries.clear();
    image->onTouchBegan(CCPoint(0, 0));
    image->onTouchEnded(CCPoint(0, 0));
    // The second tap begins 100 milliseconds after the first, while the first is still waiting.
    image->checkDoubleClick(100);
    image->onTouchBegan(CCPoint(0, 0));
    image->onTouchEnded(CCPoint(0, 0));
    // Runs the clock 500 milliseconds on, well past the wait seen above, so that a release merely
    // delayed would show up in the log.
    for (int i = 0; i < 5; ++i) image->checkDoubleClick(100);
    EXPECT_EQ(log.joined(), "8:pushDown 8:pushDown") << "a double tap releases nothing";
    image->unregisterEventScript();
}

// Covers the three label kinds: the system-font label's size, stretch and press scale, the
// bitmap-font label without a font, and the atlas label's character cells.
TEST_F(ControlsTest, LabelsFollowTheirTextOrStretchToTheirSize) {
    UILabel* label = UILabel::create();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getDescription(), "Label");
    EXPECT_EQ(label->getSize().width, 0);
    label->ignoreContentAdaptWithSize(false);
    label->setSize(CCSize(50, 20));
    // With no text the node's width is 0, which cannot be scaled up to 50, so the scale stays at
    // 1.
    EXPECT_EQ(label->getVirtualRenderer()->getScaleX(), 1.0f) << "no text: no stretch";
    label->ignoreContentAdaptWithSize(true);
    label->setText("abc");
    const CCSize textSize = label->getSize();
    // The exact size depends on the font in use, so only its being positive is checked.
    EXPECT_GT(textSize.width, 0);
    EXPECT_GT(textSize.height, 0);
    label->setText(nullptr);
    // Null leaves the earlier text in place instead of clearing it.
    EXPECT_STREQ(label->getStringValue(), "abc");
    label->setText("\xc3\xa9t\xc3\xa9");
    // The length counts bytes and not characters: each accented letter takes two bytes in UTF-8
    // and the "t" takes one.
    EXPECT_EQ(label->getStringLength(), 5);
    label->ignoreContentAdaptWithSize(false);
    label->setSize(CCSize(200, 50));
    const CCSize node = label->getVirtualRenderer()->getContentSize();
    // The scale times the node's natural size gives the set size, whatever the font's measurements
    // are.
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleX() * node.width, 200);
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleY() * node.height, 50);
    // A value outside the alignments goes in first, and a valid one must still take effect after
    // it.
    label->setTextHorizontalAlignment(99);
    label->setTextHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(static_cast<CCLabelTTF*>(label->getVirtualRenderer())->getHorizontalAlignment(),
              kCCTextAlignmentRight);

    // Starting from 2 and not 1 shows that letting go returns the label to its own scale, not to
    // the default.
    label->setScale(2.0f);
    label->setTouchScaleChangeEnabled(true);
    label->setFocused(true);
    EXPECT_FLOAT_EQ(label->getScale(), 2.5f);
    label->setFocused(false);
    EXPECT_FLOAT_EQ(label->getScale(), 2.0f);

    UILabelBMFont* bm = UILabelBMFont::create();
    ASSERT_NE(bm, nullptr);
    EXPECT_STREQ(bm->getDescription(), "LabelBMFont");
    bm->setText("dropped");
    bm->setFntFile("");
    bm->setFntFile(path("missing.fnt").c_str());
    bm->setText("still dropped");
    // Text is dropped while no font is loaded, and neither an empty nor a missing font file
    // changes that.
    EXPECT_STREQ(bm->getStringValue(), "");

    // The cells alternate, with '0' and '2' red and '1' and '3' green, so a single pixel shows
    // whether a character took an even or an odd cell.
    writeGrid("digits.png", 32, 8, 4, 1,
              [](int col, int) { return col % 2 == 0 ? kRed : kGreen; });
    UILabelAtlas* atlas = UILabelAtlas::create();
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getDescription(), "LabelAtlase");
    atlas->setPosition(CCPoint(32, 32));
    draw(atlas->getRenderer());  // no map yet: draws nothing and does not fail
    EXPECT_EQ(pixel(32, 32), kNone);
    atlas->setProperty("13", path("digits.png").c_str(), -8, 8, "0");
    // The negative cell width makes the whole property be refused, text included.
    EXPECT_STREQ(atlas->getStringValue(), "");
    atlas->setProperty("13", path("digits.png").c_str(), 8, 8, "0");
    EXPECT_EQ(atlas->getSize().width, 16);
    draw(atlas->getRenderer());
    // The 16-pixel text spans 24 to 40, so x = 26 falls in its first character.
    EXPECT_EQ(pixel(26, 32), kGreen) << "'1' is the second cell";
    atlas->setStringValue("20");
    draw(atlas->getRenderer());
    // The first character is now '2', the third cell. A new string is enough to change what is
    // drawn, with no need to set the property again.
    EXPECT_EQ(pixel(26, 32), kRed);
}
