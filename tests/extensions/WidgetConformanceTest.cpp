// WidgetConformanceTest.cpp: the answers of the widget base and of the plain
// widgets (labels, image view, button, check box, slider, loading bar) checked
// against what they promise: starting values, the order in which a touch's
// phases reach the parent, the listener and the script, what the layer's hit
// test picks, title and font answers, nine-slice sizes, and the ends of the
// slider's and the loading bar's ranges.
#include <gtest/gtest.h>

#include <string>

#include "GuiTestSupport.h"
#include "control/CCScale9Sprite.h"
#include "gui/Layout.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UIInputManager.h"
#include "gui/UILabel.h"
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
