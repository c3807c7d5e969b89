// MenuTestSupport.h: a running director on a headless 480x320 view, touches fed
// through the GL view in GL coordinates, and items and layers that log what the
// menu does to them.
#ifndef TESTS_ENGINE_MENUS_MENUTESTSUPPORT_H
#define TESTS_ENGINE_MENUS_MENUTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCInteger.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"
#include "input/CCTouchDispatcher.h"
#include "label_nodes/CCLabelProtocol.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "platform/CCEGLView.h"
#include "script_support/CCScriptSupport.h"
#include "support/HeadlessView.h"
#include "support/PausedDirectorFixture.h"

// A label whose size follows its text: 10 points per character, 20 high.
class FakeLabel : public CCNodeRGBA, public CCLabelProtocol {
public:
    static FakeLabel* create(const char* text) {
        FakeLabel* label = new FakeLabel();
        label->init();
        label->setString(text);
        label->autorelease();
        return label;
    }
    void setString(const char* text) override {
        m_text = text != nullptr ? text : "";
        setContentSize(CCSize(10.0f * static_cast<float>(m_text.size()), 20));
    }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Geometry compares within FLT_EPSILON, as the engine's equals does.
inline bool operator==(const CCPoint& a, const CCPoint& b) { return a.equals(b); }
inline bool operator==(const CCSize& a, const CCSize& b) { return a.equals(b); }
inline bool operator==(const CCRect& a, const CCRect& b) { return a.equals(b); }
inline bool operator==(const ccColor3B& a, const ccColor3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline void PrintTo(const CCPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const CCSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }
inline void PrintTo(const CCRect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height
        << ")";
}
inline void PrintTo(const ccColor3B& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

using Calls = std::vector<std::string>;

struct CallLog {
    Calls calls;
    void add(const std::string& s) { calls.push_back(s); }
};

// An item of a fixed size that logs the menu's calls by name.
class LoggingItem : public CCMenuItem {
public:
    static LoggingItem* create(const std::string& name, CallLog& log, float w = 80, float h = 40) {
        LoggingItem* item = new LoggingItem(name, log);
        item->initWithTarget(nullptr, nullptr);
        item->setContentSize(CCSize(w, h));
        item->autorelease();
        return item;
    }
    void selected() override {
        m_log.add(m_name + ".selected");
        CCMenuItem::selected();
    }
    void unselected() override {
        m_log.add(m_name + ".unselected");
        CCMenuItem::unselected();
    }
    void activate() override {
        m_log.add(m_name + ".activate");
        CCMenuItem::activate();
    }

private:
    LoggingItem(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}
    std::string m_name;
    CallLog& m_log;
};

// A target of native item callbacks; runs `action` with the sender.
class TapTarget : public CCObject {
public:
    explicit TapTarget(CallLog& log) : m_log(log) {}
    std::function<void(CCObject*)> action;
    void tapped(CCObject* sender) {
        m_log.add("tap" + std::to_string(static_cast<CCNode*>(sender)->getTag()));
        if (action) action(sender);
    }

private:
    CallLog& m_log;
};

// A full-screen layer under the menu that claims every touch it sees.
class LoggingLayer : public CCLayer {
public:
    static LoggingLayer* create(CallLog& log) {
        LoggingLayer* layer = new LoggingLayer(log);
        layer->init();
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        m_log.add("layer.began");
        return true;
    }
    void ccTouchEnded(CCTouch*, CCEvent*) override { m_log.add("layer.ended"); }

private:
    explicit LoggingLayer(CallLog& log) : m_log(log) {}
    CallLog& m_log;
};

class MenuTest : public PausedDirectorTest {
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    MenuTest() : PausedDirectorTest(kWidth, kHeight) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        scene = CCScene::create();
        director->runWithScene(scene);
        frame();
    }

    // A touch at (x, y) in GL coordinates (origin bottom left), through the view.
    void touch(int phase, float x, float y, int id = 1) {
        float vx = x;
        float vy = kHeight - y;
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        switch (phase) {
            case kCCTouchBegan:
                view->handleTouchesBegin(1, &id, &vx, &vy);
                break;
            case kCCTouchMoved:
                view->handleTouchesMove(1, &id, &vx, &vy);
                break;
            case kCCTouchEnded:
                view->handleTouchesEnd(1, &id, &vx, &vy);
                break;
            default:
                view->handleTouchesCancel(1, &id, &vx, &vy);
                break;
        }
    }
    void tap(float x, float y) {
        touch(kCCTouchBegan, x, y);
        touch(kCCTouchEnded, x, y);
    }

    CCScene* scene = nullptr;
};

// A menu of two 80x40 items centred on the screen: A (tag 1) at (-100, 0) and
// B (tag 2) at (100, 0), both tapping the target, over a layer that logs the
// touches no item takes.
class TwoItemMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        target = new TapTarget(log);
        layer = LoggingLayer::create(log);
        scene->addChild(layer, -1);
    }
    void TearDown() override {
        target->release();
        MenuTest::TearDown();
    }

    CCMenu* makeMenuIn(CCNode* parent) {
        a = LoggingItem::create("A", log);
        b = LoggingItem::create("B", log);
        a->setTag(1);
        b->setTag(2);
        a->setTarget(target, menu_selector(TapTarget::tapped));
        b->setTarget(target, menu_selector(TapTarget::tapped));
        a->setPosition(CCPoint(-100, 0));
        b->setPosition(CCPoint(100, 0));
        CCMenu* menu = CCMenu::create(a, b, nullptr);
        parent->addChild(menu);
        return menu;
    }

    CallLog log;
    TapTarget* target = nullptr;
    LoggingLayer* layer = nullptr;
    LoggingItem* a = nullptr;
    LoggingItem* b = nullptr;
};

// Menus of plain items to align, and what the alignment left.
class MenuLayoutFixture : public MenuTest {
protected:
    // Items of the given sizes in a menu, where they were made, or placed at
    // `start`.
    static CCMenu* menuOf(const std::vector<CCSize>& sizes, std::optional<CCPoint> start = std::nullopt) {
        CCMenu* menu = CCMenu::create();
        for (const CCSize& s : sizes) {
            CCMenuItem* item = CCMenuItem::create();
            item->setContentSize(s);
            if (start) item->setPosition(*start);
            menu->addChild(item);
        }
        return menu;
    }
    static std::vector<CCPoint> positions(CCMenu* menu) {
        std::vector<CCPoint> out;
        for (unsigned int i = 0; i < menu->getChildrenCount(); ++i) {
            out.push_back(static_cast<CCNode*>(menu->getChildren()->objectAtIndex(i))->getPosition());
        }
        return out;
    }
    // The row or column counts the alignments take.
    static CCArray* counts(std::initializer_list<int> values) {
        CCArray* array = CCArray::create();
        for (int v : values) array->addObject(CCInteger::create(v));
        return array;
    }
};

#endif
