// EditBoxTest.cpp: the Linux edit-box glue: typed text through the IME
// dispatcher, the length limit, and the order of the editing reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "control/CCEditBoxImplLinux.h"
#include "platform/CCEGLView.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/EAGLView.h"

namespace {

// An owner whose text is the glue's field text; it and its delegate log.
class Owner : public CCEditBoxImpl, public CCEditBoxDelegate {
public:
    explicit Owner(CCEditBox* box, std::vector<std::string>& log) : CCEditBoxImpl(box), m_log(log) {
        setDelegate(this);
    }
    EditBoxImplLinux* glue = nullptr;
    int maxLength = -1;
    int getMaxLength() override { return maxLength; }
    void setText(const char* text) override { shown = text; }
    const char* getText() override { return glue->getFieldText().c_str(); }
    void onEndEditing() override { m_log.push_back("owner:end"); }
    void editingDidBegin(CCEditBox*) override { m_log.push_back("began"); }
    void editingDidEnd(CCEditBox*) override { m_log.push_back("ended"); }
    void textDidChange(CCEditBox*, const std::string& text) override { m_log.push_back("changed:" + text); }
    void returnPressed(CCEditBox*) override { m_log.push_back("return"); }
    std::string shown;

private:
    std::vector<std::string>& m_log;
};

// Counts the keyboard notices; takes the keyboard when asked.
class KeyboardWatcher : public CCIMEDelegate {
public:
    int willShow = 0;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { ++willShow; }
};

}  // namespace

class EditBoxTest : public GuiTest {};

TEST_F(EditBoxTest, TypingAndReturnReportInOrder) {
    gui_test::EventLog scripts;
    CCScriptEngineManager::sharedManager()->setScriptEngine(new gui_test::RecordingEngine(scripts));
    std::vector<std::string> log;
    CCEditBox* box = CCEditBox::create();
    box->registerScriptEditBoxHandler(7);
    Owner owner(box, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    EXPECT_TRUE(glue->isHidden());

    glue->openKeyboard();
    EXPECT_TRUE(glue->isEditState());
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), glue);
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("h\xC3\xA9", 3);
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("i\n", 2);
    EXPECT_FALSE(glue->isEditState());
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "changed:h\xC3\xA9", "changed:h", "changed:hi", "ended",
                                             "return", "owner:end"}));
    EXPECT_EQ(owner.shown, "hi");
    EXPECT_EQ(scripts.joined(), "7:began 7:changed 7:changed 7:changed 7:ended 7:return");
    box->unregisterScriptEditBoxHandler();
    EXPECT_EQ(scripts.entries.back(), "-7");
    CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
}

// A carriage return, alone or before a newline, is the return key too: the
// field keeps none and editing ends.
TEST_F(EditBoxTest, EveryLineBreakIsAReturn) {
    std::vector<std::string> log;
    CCEditBox* box = CCEditBox::create();
    Owner owner(box, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    for (const char* typed : {"hi\r\nlost", "hi\rlost"}) {
        SCOPED_TRACE(testing::PrintToString(typed));
        log.clear();
        glue->setFieldText("");
        glue->openKeyboard();
        CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(typed, static_cast<int>(std::strlen(typed)));
        EXPECT_EQ(glue->getFieldText(), "hi");
        EXPECT_FALSE(glue->isEditState());
        EXPECT_EQ(log, (std::vector<std::string>{"began", "changed:hi", "ended", "return", "owner:end"}));
    }
}

TEST_F(EditBoxTest, LengthLimitCountsCharacters) {
    std::vector<std::string> log;
    Owner owner(nullptr, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    glue->setFieldText("ab\xC3\xA9" "d");  // four characters
    owner.maxLength = 5;
    EXPECT_FALSE(glue->shouldChangeCharacters(4, 0, "xy"));
    EXPECT_TRUE(glue->shouldChangeCharacters(3, 1, "xy"));
    EXPECT_TRUE(glue->shouldChangeCharacters(4, 0, "\xC3\xA9"));
    owner.maxLength = -1;
    EXPECT_TRUE(glue->shouldChangeCharacters(4, 0, std::string(100, 'x')));

    // Typed text beyond the limit is refused.
    owner.maxLength = 5;
    glue->openKeyboard();
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("xy", 2);
    EXPECT_EQ(glue->getFieldText(), "ab\xC3\xA9" "d");
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
    EXPECT_EQ(glue->getFieldText(), "ab\xC3\xA9" "dx");
    glue->closeKeyboard();
    EXPECT_EQ(log.back(), "owner:end");

    // The text area is the frame inset on every side by 5 GL points.
    const CCRect r = glue->textRectForBounds(CCRect(0, 0, 40, 12));
    EXPECT_GT(r.origin.x, 0.0f);
    EXPECT_FLOAT_EQ(r.size.width, 40 - 2 * r.origin.x);
    EXPECT_FLOAT_EQ(r.size.height, 12 - 2 * r.origin.y);
}

// A text already past the limit (set by the owner, or the limit lowered after
// typing) can still be shortened: backspace is never refused, nor a
// replacement that leaves the text no longer; nothing may lengthen it.
TEST_F(EditBoxTest, TextPastTheLimitCanStillBeShortened) {
    std::vector<std::string> log;
    Owner owner(nullptr, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    glue->setFieldText("abcdef");
    owner.maxLength = 3;
    EXPECT_TRUE(glue->shouldChangeCharacters(5, 1, ""));
    EXPECT_TRUE(glue->shouldChangeCharacters(0, 2, "x"));
    EXPECT_TRUE(glue->shouldChangeCharacters(0, 1, "x"));
    EXPECT_FALSE(glue->shouldChangeCharacters(0, 1, "xy"));
    EXPECT_FALSE(glue->shouldChangeCharacters(6, 0, "x"));
    glue->openKeyboard();
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(glue->getFieldText(), "abcd");
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
    EXPECT_EQ(glue->getFieldText(), "abcd");
    glue->closeKeyboard();
}

// Typed bytes that are no well-formed UTF-8 (stray continuation bytes, a cut
// sequence) count one character each: they do not slip past the length limit,
// and backspace takes them away one by one.
TEST_F(EditBoxTest, BytesThatAreNoCharacterCountAndCanBeDeleted) {
    std::vector<std::string> log;
    Owner owner(nullptr, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    owner.maxLength = 3;
    glue->openKeyboard();
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    ime->dispatchInsertText("\x80\xBF", 2);
    EXPECT_EQ(glue->getFieldText(), "\x80\xBF");
    ime->dispatchInsertText("\x80\x80", 2);
    EXPECT_EQ(glue->getFieldText(), "\x80\xBF") << "past the limit of 3";
    ime->dispatchInsertText("\xE2\x82", 2);  // a sequence cut short: 2 characters
    EXPECT_EQ(glue->getFieldText(), "\x80\xBF");
    ime->dispatchInsertText("\xC3\xA9", 2);  // one character
    EXPECT_EQ(glue->getFieldText(), "\x80\xBF\xC3\xA9");
    for (const char* left : {"\x80\xBF", "\x80", ""}) {
        ime->dispatchDeleteBackward();
        EXPECT_EQ(glue->getFieldText(), left);
    }
    glue->closeKeyboard();
}

// The inset is 5 design points times the view's scale, in the window's units.
TEST_F(EditBoxTest, TheTextAreaInsetFollowsTheViewScaleAndTheWindowScale) {
    struct Case {
        float design, windowScale, inset;
    };
    const Case cases[] = {{32, 2, 5}, {64, 2, 2.5f}, {64, 1, 5}, {16, 1, 20}};
    std::vector<std::string> log;
    Owner owner(nullptr, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.design << " at " << c.windowScale);
        CCEGLView::sharedOpenGLView()->setDesignResolutionSize(c.design, c.design, kResolutionExactFit);
        EAGLView::sharedEGLView()->setContentScaleFactor(c.windowScale);
        const CCRect r = glue->textRectForBounds(CCRect(10, 20, 100, 50));
        EXPECT_FLOAT_EQ(r.origin.x, 10 + c.inset);
        EXPECT_FLOAT_EQ(r.origin.y, 20 + c.inset);
        EXPECT_FLOAT_EQ(r.size.width, 100 - 2 * c.inset);
        EXPECT_FLOAT_EQ(r.size.height, 50 - 2 * c.inset);
        const CCRect editing = glue->editingRectForBounds(CCRect(10, 20, 100, 50));
        EXPECT_FLOAT_EQ(editing.origin.x, r.origin.x);
        EXPECT_FLOAT_EQ(editing.size.height, r.size.height);
    }
}

// A tap on the game view while the edit box has the keyboard ends its editing,
// with the same reports as Return; the tap itself reaches nothing else.
TEST_F(EditBoxTest, ATapOnTheViewWhileEditingEndsEditing) {
    std::vector<std::string> log;
    Owner owner(nullptr, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    glue->openKeyboard();
    ASSERT_TRUE(glue->isEditState());
    ASSERT_TRUE(EAGLView::sharedEGLView()->isKeyboardShown());
    const int ids[] = {0};
    const float xs[] = {30}, ys[] = {30};
    EAGLView::sharedEGLView()->touchesBegan(1, ids, xs, ys);
    EAGLView::sharedEGLView()->touchesEnded(1, ids, xs, ys);
    EXPECT_FALSE(glue->isEditState());
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EXPECT_FALSE(EAGLView::sharedEGLView()->isKeyboardShown());
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended", "return", "owner:end"}));

    // Closed, it is no longer the view's: later taps leave it alone, and so does
    // the view once the glue is gone.
    log.clear();
    EAGLView::sharedEGLView()->touchesBegan(1, ids, xs, ys);
    EAGLView::sharedEGLView()->touchesEnded(1, ids, xs, ys);
    EXPECT_EQ(log, (std::vector<std::string>{}));
    glue->openKeyboard();
    frame(0.016f);
    frame(0.016f);
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EAGLView::sharedEGLView()->touchesBegan(1, ids, xs, ys);
    EAGLView::sharedEGLView()->touchesEnded(1, ids, xs, ys);
}

// The keyboard move is replayed for an edit box only when it begins editing with
// the keyboard already up (another field had it), not when its own begin
// brings the keyboard up.
TEST_F(EditBoxTest, TheKeyboardMoveIsReplayedOnlyWhenTheKeyboardWasAlreadyUp) {
    std::vector<std::string> log;
    Owner owner(nullptr, log);
    EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
    owner.glue = glue;
    KeyboardWatcher watcher;

    glue->openKeyboard();
    EXPECT_EQ(watcher.willShow, 1);
    frame(0.016f);
    frame(0.016f);
    EXPECT_EQ(watcher.willShow, 1) << "no replay after the keyboard's own first show";
    glue->closeKeyboard();

    ASSERT_TRUE(watcher.attachWithIME());
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    ASSERT_TRUE(EAGLView::sharedEGLView()->isKeyboardShown());
    EXPECT_EQ(watcher.willShow, 2);
    glue->openKeyboard();
    EXPECT_TRUE(glue->isEditState());
    frame(0.016f);
    frame(0.016f);
    EXPECT_EQ(watcher.willShow, 3) << "the move is replayed for the newly focused box";
    glue->closeKeyboard();
}

// A report that lets go of the edit box's last holder ends the edit box there:
// nothing of it is touched after the report returns, and its keyboard closes.
TEST_F(EditBoxTest, AReportMayDropTheLastHoldOnTheEditBox) {
    struct DroppingOwner : Owner {
        using Owner::Owner;
        std::string dropOn;
        void drop(const char* report) {
            if (dropOn == report) glue->release();
        }
        void editingDidBegin(CCEditBox* box) override {
            Owner::editingDidBegin(box);
            drop("began");
        }
        void textDidChange(CCEditBox* box, const std::string& text) override {
            Owner::textDidChange(box, text);
            drop("changed");
        }
        void editingDidEnd(CCEditBox* box) override {
            Owner::editingDidEnd(box);
            drop("ended");
        }
    };
    for (const char* report : {"began", "changed", "ended"}) {
        SCOPED_TRACE(report);
        std::vector<std::string> log;
        DroppingOwner owner(nullptr, log);
        owner.dropOn = report;
        EditBoxImplLinux* glue = new EditBoxImplLinux();
        ASSERT_TRUE(glue->initWithFrame(CCRect(0, 0, 40, 12), &owner));
        owner.glue = glue;
        glue->openKeyboard();
        if (std::string(report) != "began") {
            CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("x\n", 2);
        }
        EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
        EXPECT_FALSE(EAGLView::sharedEGLView()->isKeyboardShown());
        EXPECT_NE(std::find_if(log.begin(), log.end(),
                               [report](const std::string& entry) { return entry.rfind(report, 0) == 0; }),
                  log.end());
    }
}
