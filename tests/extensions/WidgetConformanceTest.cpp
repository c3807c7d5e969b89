// WidgetConformanceTest.cpp: the answers of the widget base and of the plain
// widgets (labels, image view, button, check box, slider, loading bar) checked
// against what they promise: starting values, the order in which a touch's
// phases reach the parent, the listener and the script, what the layer's hit
// test picks, title and font answers, nine-slice sizes, and the ends of the
// slider's and the loading bar's ranges.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GuiTestSupport.h"
#include "control/CCScale9Sprite.h"
#include "gui/Layout.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UIInputManager.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILayer.h"
#include "gui/UILoadingBar.h"
#include "gui/UISlider.h"
#include "input/CCTouch.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

using gui_test::EventLog;
using gui_test::RecordingEngine;
using gui_test::TouchRecorder;

namespace {

// A panel that writes down what its descendants report of their touches.
class ReportingPanel : public Layout {
public:
    static ReportingPanel* create(EventLog* log) {
        ReportingPanel* panel = new ReportingPanel();
        panel->m_log = log;
        if (panel->init()) {
            panel->autorelease();
            return panel;
        }
        delete panel;
        return nullptr;
    }
    void checkChildInfo(int handleState, UIWidget* sender, const CCPoint& point) override {
        m_log->entries.push_back(std::string("report") + std::to_string(handleState) + ":" + sender->getName());
        Layout::checkChildInfo(handleState, sender, point);
    }

private:
    EventLog* m_log = nullptr;
};

}  // namespace

class WidgetConformanceTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        auto grey = [](int, int) { return gui_test::Pixel{128, 128, 128, 255}; };
        writeGrid("box.png", 20, 10, 1, 1, grey);
        writeGrid("bar.png", 300, 20, 1, 1, grey);
        m_engine = new RecordingEngine(log);
        CCScriptEngineManager::sharedManager()->setScriptEngine(m_engine);
    }
    // Listens natively and by script (handler 9) to the widget's events.
    void listen(UIWidget* widget) {
        if (m_recorder == nullptr) {
            m_recorder = new TouchRecorder(log);
            m_recorder->autorelease();
        }
        widget->addTouchEventListener(m_recorder, toucheventselector(TouchRecorder::onTouch));
        widget->registerEventScript(9);
    }
    EventLog log;
    RecordingEngine* m_engine = nullptr;
    TouchRecorder* m_recorder = nullptr;
};

TEST_F(WidgetConformanceTest, ANewWidgetStartsFromItsDocumentedValues) {
    UIWidget* w = UIWidget::create();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isBright());
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_FALSE(w->isFocused());
    EXPECT_FALSE(w->isUpdateEnabled());
    EXPECT_EQ(w->getZOrder(), 0);
    EXPECT_EQ(w->getBrightStyle(), BRIGHT_NORMAL);
    EXPECT_FLOAT_EQ(w->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(w->getAnchorPoint().y, 0.5f);
    EXPECT_EQ(w->getWidgetType(), WidgetTypeWidget);
    EXPECT_EQ(w->getActionTag(), 0);
    EXPECT_EQ(w->getSizeType(), SIZE_ABSOLUTE);
    EXPECT_EQ(w->getPositionType(), POSITION_ABSOLUTE);
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    EXPECT_EQ(w->getParent(), nullptr);
    EXPECT_EQ(w->getVirtualRenderer(), w->getRenderer());
    EXPECT_TRUE(w->isCascadeColorEnabled());
    EXPECT_TRUE(w->isCascadeOpacityEnabled());
    EXPECT_FALSE(w->isFlipX());
    EXPECT_FALSE(w->isRunning());
}

// Each phase: focus and look first, then the report to the parent, then the
// event (listener before script); a cancelled touch reports nothing upwards.
TEST_F(WidgetConformanceTest, TouchPhasesReachTheParentBeforeTheirEvents) {
    ReportingPanel* panel = ReportingPanel::create(&log);
    panel->setName("panel");
    panel->setSize(CCSize(64, 64));
    UIButton* button = UIButton::create();
    button->setName("b");
    button->loadTextureNormal(path("box.png").c_str());
    button->setPosition(CCPoint(20, 20));
    panel->addChild(button);
    listen(button);

    struct Step {
        const char* phase;
        float x, y;
        const char* heard;
        int style;
    };
    const Step steps[] = {
        {"began", 20, 20, "report0:b b:0 9:pushDown", BRIGHT_HIGHLIGHT},
        {"moved out", 40, 20, "report1:b b:1 9:move", BRIGHT_NORMAL},
        {"moved in", 21, 21, "report1:b b:1 9:move", BRIGHT_HIGHLIGHT},
        {"ended", 21, 21, "report2:b b:2 9:releaseUp", BRIGHT_NORMAL},
        {"began", 20, 20, "report0:b b:0 9:pushDown", BRIGHT_HIGHLIGHT},
        {"cancelled", 20, 20, "b:3 9:cancelUp", BRIGHT_NORMAL},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.phase);
        log.entries.clear();
        const CCPoint p(s.x, s.y);
        const std::string phase = s.phase;
        if (phase == "began") button->onTouchBegan(p);
        else if (phase == "ended") button->onTouchEnded(p);
        else if (phase == "cancelled") button->onTouchCancelled(p);
        else button->onTouchMoved(p);
        EXPECT_EQ(log.joined(), s.heard);
        EXPECT_EQ(button->getBrightStyle(), s.style);
        EXPECT_EQ(button->getPressedRenderer()->isVisible(), s.style == BRIGHT_HIGHLIGHT);
    }
    EXPECT_FLOAT_EQ(button->getTouchStartPos().x, 20);
    EXPECT_FLOAT_EQ(button->getTouchMovePos().x, 21);
    EXPECT_FLOAT_EQ(button->getTouchEndPos().x, 21);
    button->unregisterEventScript();
}

// What the layer's hit test picks: the deepest, topmost widget that is enabled
// and touch enabled under the point, whatever its visibility; a parent that
// takes no touches lets the search through to its children.
TEST_F(WidgetConformanceTest, TheLayerPicksTheDeepestClaimingWidget) {
    UILayer* layer = UILayer::create();
    ASSERT_NE(layer, nullptr);
    Layout* panel = Layout::create();
    panel->setName("panel");
    panel->setSize(CCSize(40, 40));
    layer->addWidget(panel);
    UIWidget* child = UIWidget::create();
    child->setName("child");
    child->ignoreContentAdaptWithSize(false);
    child->setSize(CCSize(10, 10));
    child->setPosition(CCPoint(10, 10));
    panel->addChild(child);

    struct Case {
        const char* what;
        bool panelTouch, childTouch, childVisible, childEnabled, panelVisible;
        float x;
        bool claimed;
        const char* heard;
    };
    const Case cases[] = {
        {"the child over a panel taking no touches", false, true, true, true, true, 10, true, "child:0"},
        {"the child over a touch-enabled panel", true, true, true, true, true, 10, true, "child:0"},
        {"an invisible child", true, true, false, true, true, 10, true, "child:0"},
        {"the child of an invisible panel", true, true, true, true, false, 10, true, "child:0"},
        {"a child taking no touches", true, false, true, true, true, 10, true, "panel:0"},
        {"a disabled child", true, true, true, false, true, 10, true, "panel:0"},
        {"the panel's empty area", true, true, true, true, true, 30, true, "panel:0"},
        {"the empty area of an invisible panel", true, true, true, true, false, 30, true, "panel:0"},
        {"the empty area of a panel taking no touches", false, true, true, true, true, 30, false, ""},
        {"outside everything", true, true, true, true, true, 50, false, ""},
    };
    TouchRecorder* recorder = new TouchRecorder(log);
    panel->addTouchEventListener(recorder, toucheventselector(TouchRecorder::onTouch));
    child->addTouchEventListener(recorder, toucheventselector(TouchRecorder::onTouch));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.entries.clear();
        panel->setTouchEnabled(c.panelTouch);
        child->setTouchEnabled(c.childTouch);
        child->setVisible(c.childVisible);
        child->setEnabled(c.childEnabled);
        panel->setVisible(c.panelVisible);
        CCTouch touch;
        touch.setTouchInfo(0, c.x, 64 - c.x);  // view points: y runs down the 64-point view
        EXPECT_EQ(layer->ccTouchBegan(&touch, nullptr), c.claimed);
        layer->ccTouchEnded(&touch, nullptr);
        const std::string heard = log.joined();
        EXPECT_EQ(heard.substr(0, heard.find(' ')), c.heard);
    }
    recorder->release();
}

// The title of a new button is empty, in the default system font at size 12;
// the font answers are the title's, through either name of the setters.
TEST_F(WidgetConformanceTest, AButtonAnswersForItsTitle) {
    UIButton* button = UIButton::create();
    EXPECT_STREQ(button->getTitleText(), "");
    EXPECT_STREQ(button->getTitleFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_EQ(button->getTitleRenderer()->getZOrder(), 1);
    EXPECT_EQ(button->getNormalRenderer()->getZOrder(), 0);
    button->setText("go");
    button->setFontName("Thonburi");
    button->setFontSize(30);
    button->setTextColor(10, 20, 30);
    EXPECT_STREQ(button->getTitleText(), "go");
    EXPECT_STREQ(button->getTitleFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 30.0f);
    EXPECT_EQ(button->getTitleColor().g, 20);

    UILabel* label = UILabel::create();
    CCLabelTTF* text = static_cast<CCLabelTTF*>(label->getVirtualRenderer());
    EXPECT_STREQ(text->getFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(text->getFontSize(), 12.0f);
    label->setFontSize(17);
    label->setFontName("Thonburi");
    label->setTextAreaSize(CCSize(90, 0));
    label->setTextVerticalAlignment(kCCVerticalTextAlignmentBottom);
    label->setText("a few words");
    EXPECT_FLOAT_EQ(text->getFontSize(), 17.0f);
    EXPECT_STREQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getDimensions().width, 90);
    EXPECT_EQ(text->getVerticalAlignment(), kCCVerticalTextAlignmentBottom);
    EXPECT_EQ(label->getStringLength(), 11);
    EXPECT_FLOAT_EQ(label->getSize().width, text->getContentSize().width);
}

// In nine-slice mode every look is stretched to the button's size, not only
// the one shown; the button's content size stays its normal image's.
TEST_F(WidgetConformanceTest, ANineSliceButtonGivesEveryLookItsSize) {
    UIButton* button = UIButton::create();
    button->loadTextures(path("box.png").c_str(), path("box.png").c_str(), path("box.png").c_str());
    button->setScale9Size(CCSize(120, 30));
    for (CCNode* look : {button->getNormalRenderer(), button->getPressedRenderer(), button->getDisabledRenderer()}) {
        CCScale9Sprite* image = dynamic_cast<CCScale9Sprite*>(look);
        ASSERT_NE(image, nullptr);
        EXPECT_FLOAT_EQ(image->getPreferredSize().width, 120);
        EXPECT_FLOAT_EQ(image->getPreferredSize().height, 30);
    }
    EXPECT_FLOAT_EQ(button->getSize().width, 120);
    EXPECT_FLOAT_EQ(button->getContentSize().width, 20);
    EXPECT_FLOAT_EQ(button->getContentSize().height, 10);
}

// A loading bar of its own size is stretched from its whole texture, whatever
// part of it the percent shows: a size that changes (here when the bar enters a
// running panel, as a screen read from a layout file does) keeps the shown part
// at the percent of the new length.
TEST_F(WidgetConformanceTest, ALoadingBarStretchedToItsSizeShowsItsPercentOfIt) {
    Layout* panel = Layout::create();
    panel->setSize(CCSize(64, 64));
    panel->onEnter();
    struct Case {
        int direction;
        int percent;
    };
    const Case cases[] = {{LoadingBarTypeLeft, 25}, {LoadingBarTypeLeft, 50}, {LoadingBarTypeLeft, 100},
                          {LoadingBarTypeRight, 50}, {LoadingBarTypeLeft, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", " << c.percent << "%");
        UILoadingBar* bar = UILoadingBar::create();
        bar->loadTexture(path("bar.png").c_str());  // 300 x 20
        bar->setDirection(c.direction);
        bar->ignoreContentAdaptWithSize(false);
        bar->setSize(CCSize(150, 10));
        bar->setPercent(c.percent);
        CCNode* image = bar->getVirtualRenderer();
        const float shown = 150.0f * static_cast<float>(c.percent) / 100.0f;
        EXPECT_FLOAT_EQ(image->getScaleX() * image->getContentSize().width, shown) << "after the percent";
        bar->setSize(CCSize(100, 10));
        EXPECT_FLOAT_EQ(image->getScaleX() * image->getContentSize().width, shown * 100.0f / 150.0f)
            << "after a new size";
        EXPECT_FLOAT_EQ(image->getPositionX(), c.direction == LoadingBarTypeRight ? 50.0f : -50.0f);
        panel->addChild(bar);
        EXPECT_FLOAT_EQ(image->getScaleX() * image->getContentSize().width, shown * 100.0f / 150.0f)
            << "after entering";
        EXPECT_FLOAT_EQ(image->getScaleY(), 0.5f);
    }
    panel->onExit();
}

// A slider's textures may come in any order: however they came, its progress
// bar starts at the bar's left end and covers the percent of it.
TEST_F(WidgetConformanceTest, ASliderShowsItsProgressWhateverOrderItsTexturesCameIn) {
    const std::string bar = path("bar.png");  // 300 x 20
    struct Order {
        const char* what;
        std::function<void(UISlider*)> load;
    };
    const Order orders[] = {
        {"bar, then progress",
         [&](UISlider* s) {
             s->loadBarTexture(bar.c_str());
             s->loadProgressBarTexture(bar.c_str());
         }},
        {"progress, then bar",
         [&](UISlider* s) {
             s->loadProgressBarTexture(bar.c_str());
             s->loadBarTexture(bar.c_str());
         }},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.what);
        UISlider* slider = UISlider::create();
        order.load(slider);
        slider->setPercent(40);
        CCNode* progress = slider->getProgressBarRenderer();
        EXPECT_FLOAT_EQ(slider->getBarLength(), 300);
        EXPECT_FLOAT_EQ(progress->getScaleX() * progress->getContentSize().width, 120);
        EXPECT_FLOAT_EQ(progress->getScaleY(), 1);
        EXPECT_FLOAT_EQ(progress->getPositionX(), -150);
        EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), -30);
    }
}

// A button's title sits at its centre once its normal image has given it its
// size, whatever its anchor.
TEST_F(WidgetConformanceTest, AButtonTitleSitsAtTheCentreOfItsImage) {
    const CCPoint anchors[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {0.25f, 0.75f}};
    for (const CCPoint& anchor : anchors) {
        SCOPED_TRACE(testing::Message() << "anchor " << anchor.x << ", " << anchor.y);
        UIButton* button = UIButton::create();
        button->setAnchorPoint(anchor);
        button->setTitleText("ok");
        button->loadTextureNormal(path("box.png").c_str());  // 20 x 10
        const CCPoint title = button->getTitleRenderer()->getPosition();
        EXPECT_FLOAT_EQ(title.x, 20 * (0.5f - anchor.x));
        EXPECT_FLOAT_EQ(title.y, 10 * (0.5f - anchor.y));
    }
}

// A check box is drawn over the rectangle that takes its touches, whether its
// anchor was set before or after its images were loaded.
TEST_F(WidgetConformanceTest, ACheckBoxIsDrawnWhereItIsHit) {
    for (bool anchorFirst : {true, false}) {
        SCOPED_TRACE(anchorFirst ? "anchor, then images" : "images, then anchor");
        UICheckBox* box = UICheckBox::create();
        const std::string image = path("box.png");  // 20 x 10, grey
        if (anchorFirst) box->setAnchorPoint(CCPoint(0, 0));
        box->loadTextures(image.c_str(), image.c_str(), image.c_str(), image.c_str(), image.c_str());
        if (!anchorFirst) box->setAnchorPoint(CCPoint(0, 0));
        box->setSelectedState(true);
        box->setPosition(CCPoint(30, 30));
        EXPECT_TRUE(box->hitTest(CCPoint(48, 38)));
        EXPECT_FALSE(box->hitTest(CCPoint(22, 22)));
        draw(box->getRenderer());
        EXPECT_EQ(pixel(48, 38).a, 255) << "inside the hit rectangle";
        EXPECT_EQ(pixel(22, 22).a, 0) << "outside it";
        for (CCSprite* sprite : {box->getBackGroundBox(), box->getBackGroundSelectedBox(), box->getFrontCross(),
                                 box->getBackGroundDisabledBox(), box->getFrontCrossDisabled()}) {
            EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0);
            EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, 0);
        }
    }
}

// The cross a check box shows follows its state in every look: the disabled
// look shows the disabled cross while selected and no cross otherwise.
TEST_F(WidgetConformanceTest, ACheckBoxShowsTheCrossOfItsStateInEveryLook) {
    UICheckBox* box = UICheckBox::create();
    const std::string image = path("box.png");
    box->loadTextures(image.c_str(), image.c_str(), image.c_str(), image.c_str(), image.c_str());
    struct Step {
        const char* what;
        std::function<void()> apply;
        bool cross, disabledCross;
    };
    const Step steps[] = {
        {"selected", [&] { box->setSelectedState(true); }, true, false},
        {"disabled", [&] { box->setBright(false); }, false, true},
        {"unselected while disabled", [&] { box->setSelectedState(false); }, false, false},
        {"selected while disabled", [&] { box->setSelectedState(true); }, false, true},
        {"bright again", [&] { box->setBright(true); }, true, false},
        {"pressed", [&] { box->setBrightStyle(BRIGHT_HIGHLIGHT); }, true, false},
        {"unselected while pressed", [&] { box->setSelectedState(false); }, false, false},
    };
    for (const Step& s : steps) {
        s.apply();
        EXPECT_EQ(box->getFrontCross()->isVisible(), s.cross) << s.what;
        EXPECT_EQ(box->getFrontCrossDisabled()->isVisible(), s.disabledCross) << s.what;
    }
}

// A widget's images show its colour and opacity once, whether they were set
// before or after the images were loaded: a widget faded out, given its images,
// then faded in shows them fully.
TEST_F(WidgetConformanceTest, ImagesLoadedWhileAWidgetIsFadedShowItsLookOnce) {
    const std::string image = path("box.png");
    const char* name = image.c_str();
    struct Kind {
        const char* what;
        std::function<UIWidget*()> make;              // the widget, images not loaded
        std::function<void(UIWidget*)> load;          // loads its images
        std::function<CCNode*(UIWidget*)> shownImage; // one of the images loaded
    };
    const Kind kinds[] = {
        {"button", [] { return UIButton::create(); },
         [&](UIWidget* w) { static_cast<UIButton*>(w)->loadTextures(name, name, name); },
         [](UIWidget* w) { return static_cast<UIButton*>(w)->getNormalRenderer(); }},
        {"nine-slice button", [] { return UIZoomButton::create(); },
         [&](UIWidget* w) { static_cast<UIButton*>(w)->loadTextures(name, name, name); },
         [](UIWidget* w) { return static_cast<UIButton*>(w)->getNormalRenderer(); }},
        {"image view", [] { return UIImageView::create(); },
         [&](UIWidget* w) { static_cast<UIImageView*>(w)->loadTexture(name); },
         [](UIWidget* w) { return w->getVirtualRenderer(); }},
        {"check box", [] { return UICheckBox::create(); },
         [&](UIWidget* w) { static_cast<UICheckBox*>(w)->loadTextures(name, name, name, name, name); },
         [](UIWidget* w) { return static_cast<CCNode*>(static_cast<UICheckBox*>(w)->getBackGroundBox()); }},
        {"slider", [] { return UISlider::create(); },
         [&](UIWidget* w) {
             UISlider* s = static_cast<UISlider*>(w);
             s->loadBarTexture(name);
             s->loadSlidBallTextures(name, name, name);
         },
         [](UIWidget* w) { return static_cast<UISlider*>(w)->getBarRenderer(); }},
        {"slider's ball", [] { return UISlider::create(); },
         [&](UIWidget* w) { static_cast<UISlider*>(w)->loadSlidBallTextures(name, name, name); },
         [](UIWidget* w) { return static_cast<CCNode*>(static_cast<UISlider*>(w)->getSlidBallNormal()); }},
        {"loading bar", [] { return UILoadingBar::create(); },
         [&](UIWidget* w) { static_cast<UILoadingBar*>(w)->loadTexture(name); },
         [](UIWidget* w) { return w->getVirtualRenderer(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        UIWidget* w = kind.make();
        w->setOpacity(0);
        w->setColor(ccc3(100, 150, 200));
        kind.load(w);
        CCRGBAProtocol* shown = dynamic_cast<CCRGBAProtocol*>(kind.shownImage(w));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getDisplayedOpacity(), 0) << "loaded while faded out";
        EXPECT_EQ(shown->getDisplayedColor().g, 150);
        w->setOpacity(255);
        w->setColor(ccWHITE);
        EXPECT_EQ(shown->getDisplayedOpacity(), 255) << "faded in";
        EXPECT_EQ(shown->getDisplayedColor().g, 255);
        w->setOpacity(128);
        w->setColor(ccc3(100, 150, 200));
        EXPECT_EQ(shown->getDisplayedOpacity(), 128) << "half faded";
        EXPECT_EQ(shown->getDisplayedColor().b, 200);
    }
}

// A bitmap-font or character-map label given its font while faded out (or
// tinted) stays so: the new font does not bring back full opacity.
TEST_F(WidgetConformanceTest, LabelsGivenTheirFontWhileFadedStayFaded) {
    writeGrid("glyphs.png", 16, 16, 1, 1, [](int, int) { return gui_test::Pixel{255, 255, 255, 255}; });
    gui_test::writeText(path("font.fnt"),
                        "info face=\"T\" size=8\ncommon lineHeight=8 base=8 scaleW=16 scaleH=16 pages=1\n"
                        "page id=0 file=\"glyphs.png\"\nchars count=1\n"
                        "char id=97 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
    struct Kind {
        const char* what;
        UIWidget* widget;
        std::function<void()> load;
    };
    UILabelBMFont* bmFont = UILabelBMFont::create();
    UILabelAtlas* atlas = UILabelAtlas::create();
    const std::string font = path("font.fnt"), map = path("glyphs.png");
    const Kind kinds[] = {
        {"bitmap-font label", bmFont, [&] { bmFont->setFntFile(font.c_str()); }},
        {"character-map label", atlas, [&] { atlas->setProperty("a", map.c_str(), 8, 8, "a"); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        kind.widget->setOpacity(0);
        kind.widget->setColor(ccc3(100, 150, 200));
        kind.load();
        CCRGBAProtocol* text = dynamic_cast<CCRGBAProtocol*>(kind.widget->getVirtualRenderer());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getDisplayedOpacity(), 0);
        EXPECT_EQ(text->getDisplayedColor().g, 150);
        kind.widget->setOpacity(255);
        EXPECT_EQ(text->getDisplayedOpacity(), 255);
    }
}
