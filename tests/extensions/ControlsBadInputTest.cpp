// ControlsBadInputTest.cpp: hostile input reaching the extension controls: the
// edit box, the scroll view and the table view. Handlers that close the screen
// in the middle of a report, callers that empty a view, data sources that give
// absurd counts: each must end in a refusal or a logged line, never in a crash
// or a sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "control/CCEditBoxImplLinux.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"
#include "layers_scenes/CCLayer.h"
#include "platform/CCIMEDispatcher.h"
#include "support/ChildProcess.h"

namespace {

// An edit box owner with no delegate of its own choosing: `dropAt` names the
// delegate report in which it takes every child off `holder`.
class DroppingOwner : public CCEditBoxImpl, public CCEditBoxDelegate {
public:
    explicit DroppingOwner(CCEditBox* box) : CCEditBoxImpl(box) { setDelegate(this); }
    EditBoxImplLinux* glue = nullptr;
    CCNode* holder = nullptr;
    std::string dropAt;
    std::vector<std::string> heard;

    int getMaxLength() override { return -1; }
    void setText(const char*) override {}
    const char* getText() override { return glue->getFieldText().c_str(); }
    void onEndEditing() override {}
    void editingDidBegin(CCEditBox* box) override { hear("began", box); }
    void textDidChange(CCEditBox* box, const std::string&) override { hear("changed", box); }
    void editingDidEnd(CCEditBox* box) override { hear("ended", box); }
    void returnPressed(CCEditBox* box) override { hear("return", box); }

    void drop(const std::string& at) {
        if (at == dropAt) holder->removeAllChildrenWithCleanup(true);
    }

private:
    void hear(const char* what, CCEditBox* box) {
        heard.push_back(std::string(what) + (box->getScriptEditBoxHandler() != 0 ? "" : "?"));
        drop(what);
    }
};

}  // namespace

class ControlsBadInput : public GuiTest {
protected:
    // Drains the test's pool: from here on only the nodes' holders keep them.
    void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
};

// A delegate or a script handler of an edit box may close the screen that
// alone holds the box in any of its reports; that report still reaches the
// listeners after it with a live box, which is freed when it ends. Editing
// steps (open, type, return) stop once the box is gone.
TEST_F(ControlsBadInput, AnEditBoxClosedInsideAReportFinishesIt) {
    struct Case {
        const char* delegateDrop;  // delegate report that drops the box, or ""
        const char* scriptDrop;    // script event that drops it, or ""
        std::vector<std::string> heard;
        const char* scripts;
    };
    const Case cases[] = {
        {"began", "", {"began"}, "7:began -7"},
        {"changed", "", {"began", "changed"}, "7:began 7:changed -7"},
        {"ended", "", {"began", "changed", "ended", "return"}, "7:began 7:changed 7:ended 7:return -7"},
        {"return", "", {"began", "changed", "ended", "return"}, "7:began 7:changed 7:ended 7:return -7"},
        {"", "ended", {"began", "changed", "ended", "return"}, "7:began 7:changed 7:ended 7:return -7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("delegate ") + c.delegateDrop + ", script " + c.scriptDrop);
        gui_test::EventLog scripts;
        gui_test::RecordingEngine* engine = new gui_test::RecordingEngine(scripts);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        CCLayer* holder = CCLayer::create();
        holder->retain();
        CCEditBox* box = CCEditBox::create();
        box->registerScriptEditBoxHandler(7);
        holder->addChild(box);
        DroppingOwner owner(box);
        owner.holder = holder;
        owner.dropAt = c.delegateDrop;
        const std::string scriptDrop = c.scriptDrop;
        engine->onEvent = [&](int, const char* name) {
            if (scriptDrop == name) holder->removeAllChildrenWithCleanup(true);
        };
        EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
        glue->retain();
        owner.glue = glue;
        drainPool();

        glue->openKeyboard();
        if (holder->getChildrenCount() > 0) CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("a", 1);
        if (holder->getChildrenCount() > 0) CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("\n", 1);
        EXPECT_EQ(holder->getChildrenCount(), 0u);
        EXPECT_EQ(owner.heard, c.heard);
        EXPECT_EQ(scripts.joined(), c.scripts);
        // The owner goes with its box: the glue lets go of the keyboard unheard.
        glue->setEditBox(nullptr);
        glue->closeKeyboard();
        glue->release();
        holder->release();
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }
}

// A caller may empty a scroll view (its container among its children) or a
// table view; scrolling, resizing and drawing go on through the container,
// detached, which shows nothing.
TEST_F(ControlsBadInput, AScrollViewEmptiedByACallerGoesOnScrolling) {
    CCLayer* holder = CCLayer::create();
    holder->retain();
    CCScrollView* view = CCScrollView::create(CCSize(32, 32));
    view->setContentSize(CCSize(32, 64));
    holder->addChild(view);
    drainPool();

    view->removeAllChildrenWithCleanup(true);
    view->setContentOffset(CCPoint(0, -10));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -10);
    view->setContentSize(CCSize(32, 80));
    EXPECT_FLOAT_EQ(view->getContentSize().height, 80);
    view->setZoomScale(2);
    view->relocateContainer(false);
    draw(holder);
    EXPECT_EQ(pixel(16, 16), (gui_test::Pixel{0, 0, 0, 0}));
    holder->release();
}

