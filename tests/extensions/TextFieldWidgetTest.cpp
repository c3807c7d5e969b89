// TextFieldWidgetTest.cpp: the text-field widget and its text-field node: the
// length limit in UTF-8 characters, password masking (read back as pixels),
// keyboard flags turned into widget events on the next frame, and SDL text
// events (Latin and CJK), Backspace and Return reaching the field.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "base/CCAffineTransform.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCPointExtension.h"
#include "gui/UILayer.h"
#include "gui/UITextField.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/EAGLView.h"

using gui_test::EventLog;
using gui_test::RecordingEngine;

class TextFieldWidgetTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        CCScriptEngineManager::sharedManager()->setScriptEngine(new RecordingEngine(log));
        layer = UILayer::create();
        CCScene* scene = CCScene::create();
        scene->addChild(layer);
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override {
        if (CCIMEDelegate* attached = CCIMEDispatcher::sharedDispatcher()->attachedDelegate()) {
            attached->detachWithIME();
        }
        GuiTest::TearDown();
    }

    UITextField* shown() {
        UITextField* field = UITextField::create();
        layer->addWidget(field);
        field->registerEventScript(1);
        return field;
    }

    static std::string shownText(UICCTextField* field) { return field->CCLabelTTF::getString(); }

    static void type(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
        SDL_PushEvent(&event);
    }
    static void key(SDL_Keycode sym) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        SDL_PushEvent(&event);
    }
    static void poll() { EAGLView::sharedEGLView()->pollEvents(); }

    std::vector<unsigned char> snapshot(UIWidget* widget) {
        draw(widget->getRenderer());
        std::vector<unsigned char> px(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    EventLog log;
    UILayer* layer = nullptr;
};

TEST_F(TextFieldWidgetTest, TheLengthLimitCountsCharactersAndRefusesWholeInputs) {
    UICCTextField* field = shown()->getTextRenderer();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    field->insertText("abcd", 4);
    field->insertText("ef", 2);
    EXPECT_STREQ(field->getString(), "abcd") << "6 > 5: refused whole";
    field->insertText("e", 1);
    EXPECT_STREQ(field->getString(), "abcde");
    field->insertText("f", 1);
    EXPECT_STREQ(field->getString(), "abcde");

    UICCTextField* cjk = shown()->getTextRenderer();
    cjk->setMaxLengthEnabled(true);
    cjk->setMaxLength(3);
    cjk->insertText("ab", 2);
    cjk->insertText("\xE4\xB8\xAD\xE6\x96\x87", 6);
    EXPECT_STREQ(cjk->getString(), "ab");
    cjk->insertText("\xE4\xB8\xAD", 3);
    EXPECT_STREQ(cjk->getString(), "ab\xE4\xB8\xAD");
    EXPECT_EQ(cjk->getCharCount(), 3);
    // A length past the text is cut to the text.
    UICCTextField* longLength = shown()->getTextRenderer();
    longLength->insertText("xy", 4096);
    EXPECT_STREQ(longLength->getString(), "xy");
}

// Bytes of a script's text that start no UTF-8 character are drawn one character
// each: the limit counts them so, and a field never shows more than its limit.
TEST_F(TextFieldWidgetTest, TheLengthLimitCountsStrayBytesAsTheyAreDrawn) {
    UICCTextField* field = shown()->getTextRenderer();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->insertText("a", 1);
    field->insertText("\x80\x80\x80", 3);
    EXPECT_STREQ(field->getString(), "a") << "4 characters drawn > 3: refused whole";
    field->insertText("\xE4\xB8", 2);
    EXPECT_STREQ(field->getString(), "a\xE4\xB8");
    EXPECT_EQ(field->getCharCount(), 3);
    field->insertText("b", 1);
    EXPECT_STREQ(field->getString(), "a\xE4\xB8") << "full";
}

// A full field still takes a line break alone ("\n", "\r\n" or "\r"): it adds
// no character, and it ends editing.
TEST_F(TextFieldWidgetTest, AFullFieldStillEndsEditingOnALineBreak) {
    UICCTextField* field = shown()->getTextRenderer();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(2);
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineBreak));
        field->setString("ab");
        ASSERT_TRUE(field->attachWithIME());
        field->insertText(lineBreak, static_cast<int>(std::strlen(lineBreak)));
        EXPECT_STREQ(field->getString(), "ab");
        EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    }
}

TEST_F(TextFieldWidgetTest, PasswordDisplayMasksEveryByteAndSetText) {
    UITextField* widget = shown();
    UICCTextField* field = widget->getTextRenderer();
    field->setPasswordEnabled(true);
    field->insertText("\xE4\xB8\xAD\xE6\x96\x87", 6);
    EXPECT_EQ(shownText(field), "******");
    widget->setText("secret");
    EXPECT_STREQ(widget->getStringValue(), "secret");
    EXPECT_EQ(shownText(field), "******") << "setText never shows the clear text";

    struct Style {
        const char* text;
        bool accepted;
    };
    for (const Style& s : {Style{"#", true}, Style{"ab", false}, Style{" ", false}, Style{"", false}}) {
        field->setPasswordStyleText("*");
        field->setPasswordStyleText(s.text);
        EXPECT_EQ(shownText(field), s.accepted ? "######" : "******") << "'" << s.text << "'";
    }
    field->deleteBackward();
    EXPECT_EQ(shownText(field), "*****");
}

TEST_F(TextFieldWidgetTest, APasswordFieldDrawsOnlyTheMask) {
    auto make = [this](bool password, const char* text) {
        UITextField* field = shown();
        field->setFontSize(12);
        field->setPosition(ccp(32, 32));
        field->setPasswordEnabled(password);
        field->setText(text);
        return field;
    };
    UITextField* secret = make(true, "Wjg@Q#");
    const std::vector<unsigned char> masked = snapshot(secret);
    layer->removeWidget(secret);
    UITextField* stars = make(false, "******");
    const std::vector<unsigned char> plain = snapshot(stars);
    layer->removeWidget(stars);
    UITextField* clear = make(false, "Wjg@Q#");
    const std::vector<unsigned char> clearPixels = snapshot(clear);

    bool inked = false;
    for (unsigned char c : plain) inked = inked || c != 0;
    ASSERT_TRUE(inked) << "the text is drawn";
    EXPECT_TRUE(masked == plain) << "the secret looks exactly like six style characters";
    EXPECT_FALSE(masked == clearPixels);
}

TEST_F(TextFieldWidgetTest, KeyboardFlagsBecomeEventsOnTheNextFrame) {
    UITextField* widget = shown();
    UICCTextField* field = widget->getTextRenderer();
    widget->onTouchBegan(ccp(0, 0));
    EXPECT_EQ(log.joined(), "1:pushDown 1:attachReady");
    EXPECT_TRUE(field->isSceneShiftArmed());
    frame(0.016f);
    EXPECT_EQ(log.joined(), "1:pushDown 1:attachReady 1:attachWithIME");

    log.entries.clear();
    type("h\xC3\xA9");
    type("\xE4\xB8\xAD");
    poll();
    EXPECT_STREQ(widget->getStringValue(), "h\xC3\xA9\xE4\xB8\xAD");
    frame(0.016f);
    EXPECT_EQ(log.joined(), "1:insertText");
    key(SDLK_BACKSPACE);
    poll();
    EXPECT_STREQ(widget->getStringValue(), "h\xC3\xA9");
    frame(0.016f);
    key(SDLK_RETURN);
    poll();
    EXPECT_FALSE(field->getInsertText()) << "a newline sets no insert flag";
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr) << "Return ends editing";
    frame(0.016f);
    EXPECT_EQ(log.joined(), "1:insertText 1:deleteBackward 1:detachWithIME");
    EXPECT_FALSE(field->isSceneShiftArmed()) << "the hiding keyboard disarms the shift";
    EXPECT_STREQ(widget->getStringValue(), "h\xC3\xA9");
    EXPECT_STREQ(widget->getDescription(), "TextField");
}

TEST_F(TextFieldWidgetTest, AnArmedFieldKeepsTheSceneAboveAShownKeyboard) {
    UITextField* widget = shown();
    widget->setPosition(ccp(32, 50));
    UICCTextField* field = widget->getTextRenderer();
    CCScene* scene = director->getRunningScene();
    CCIMEKeyboardNotificationInfo info;
    info.end = CCRect(0, 0, 64, 30);
    info.duration = 0.1f;

    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    frame(0.2f);
    EXPECT_EQ(scene->getPosition().y, 0) << "not armed: the scene stays";

    field->setSceneShiftArmed(true);
    CCRect lowered = CCRectApplyAffineTransform(CCRect(0, 0, field->getContentSize().width,
                                                       field->getContentSize().height),
                                                field->nodeToWorldTransform());
    lowered.origin.y -= 40;
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    frame(0.05f);
    frame(0.1f);
    EXPECT_NEAR(scene->getPosition().y, 30 - lowered.getMinY(), 1e-3);

    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillHide(info);
    frame(0.05f);
    frame(0.1f);
    EXPECT_NEAR(scene->getPosition().y, 0, 1e-3);
    EXPECT_FALSE(field->isSceneShiftArmed());

    // The zero-height keyboard of this platform covers nothing.
    field->setSceneShiftArmed(true);
    info.end = CCRect(0, 0, 64, 0);
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    frame(0.2f);
    EXPECT_EQ(scene->getPosition().y, 0);
}

// All four keyboard events of one frame arrive on the next, in the order attach,
// detach, insert, delete.
TEST_F(TextFieldWidgetTest, OneFrameOfKeyboardEventsArrivesInItsFixedOrder) {
    UITextField* widget = shown();
    UICCTextField* field = widget->getTextRenderer();
    field->setDeleteBackward(true);
    field->setInsertText(true);
    field->setDetachWithIME(true);
    field->setAttachWithIME(true);
    frame(0.016f);
    EXPECT_EQ(log.joined(), "1:attachWithIME 1:detachWithIME 1:insertText 1:deleteBackward");
    log.entries.clear();
    frame(0.016f);
    EXPECT_EQ(log.joined(), "") << "each flag is cleared once it is told";
}

// A text wider than the field keeps its end inside the field, and the cursor
// follows the end of the text.
TEST_F(TextFieldWidgetTest, ALongTextKeepsItsEndInsideAndTheCursorFollows) {
    UITextField* widget = shown();
    UICCTextField* field = widget->getTextRenderer();
    CCLabelTTF* cursor = widget->getCursor();
    widget->setSize(CCSize(30, 20));
    widget->setText("a rather long line of text");
    const float wide = field->getContentSize().width;
    ASSERT_GT(wide, 30);
    EXPECT_FLOAT_EQ(field->getPositionX(), 30 - wide);
    EXPECT_FLOAT_EQ(cursor->getPositionX(), field->getPositionX() + wide * (1 - field->getAnchorPoint().x) +
                                               cursor->getContentSize().width * cursor->getAnchorPoint().x);
    widget->setText("a");
    EXPECT_FLOAT_EQ(field->getPositionX(), 0);
    EXPECT_FLOAT_EQ(cursor->getPositionX(), field->getContentSize().width * (1 - field->getAnchorPoint().x) +
                                               cursor->getContentSize().width * cursor->getAnchorPoint().x);

    // Colour and opacity reach the text, not the cursor.
    const ccColor3B cursorColour = cursor->getColor();
    widget->setColor(ccc3(10, 20, 30));
    widget->setOpacity(90);
    EXPECT_EQ(field->getColor().g, 20);
    EXPECT_EQ(field->getOpacity(), 90);
    EXPECT_EQ(cursor->getColor().g, cursorColour.g);
    widget->setAnchorPoint(ccp(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(field->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(cursor->getAnchorPoint().y, 0.75f);
}

// An armed field that the keyboard does not cover leaves the scene where it is,
// and the hiding keyboard still moves the scene back to where it was when the
// field was made.
TEST_F(TextFieldWidgetTest, AnUncoveredFieldStillMovesTheSceneBackWhenTheKeyboardHides) {
    UITextField* widget = shown();
    widget->setPosition(ccp(32, 200));
    UICCTextField* field = widget->getTextRenderer();
    CCScene* scene = director->getRunningScene();
    scene->setPosition(ccp(5, 7));
    field->setSceneShiftArmed(true);
    CCIMEKeyboardNotificationInfo info;
    info.end = CCRect(0, 0, 64, 30);
    info.duration = 0.1f;
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    frame(0.2f);
    EXPECT_EQ(scene->getPosition().x, 5);
    EXPECT_EQ(scene->getPosition().y, 7);
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillHide(info);
    frame(0.05f);
    frame(0.1f);
    EXPECT_NEAR(scene->getPosition().x, 0, 1e-3);
    EXPECT_NEAR(scene->getPosition().y, 0, 1e-3);
}

// Turning the password display off shows the input as the field's own secure
// entry has it: bullets, never the clear text.
TEST_F(TextFieldWidgetTest, EndingThePasswordDisplayKeepsSecureEntryMasked) {
    UICCTextField* field = shown()->getTextRenderer();
    field->setSecureTextEntry(true);
    field->setPasswordEnabled(true);
    field->insertText("ab", 2);
    EXPECT_EQ(shownText(field), "**");
    field->setPasswordEnabled(false);
    EXPECT_EQ(shownText(field), "\xE2\x80\xA2\xE2\x80\xA2");
    field->setSecureTextEntry(false);
    EXPECT_EQ(shownText(field), "ab");
    field->setPasswordEnabled(true);
    field->setPasswordEnabled(false);
    EXPECT_EQ(shownText(field), "ab");
}

// A field destroyed while it has the keyboard closes the keyboard: later typing
// reaches no field until another one is touched.
TEST_F(TextFieldWidgetTest, AFieldDestroyedWhileAttachedClosesTheKeyboard) {
    UITextField* widget = shown();
    widget->onTouchBegan(ccp(0, 0));
    ASSERT_NE(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    ASSERT_TRUE(EAGLView::sharedEGLView()->isFirstResponder());
    UITextField* other = shown();
    other->retain();
    layer->removeWidget(widget);
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    frame(0.016f);
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EXPECT_FALSE(EAGLView::sharedEGLView()->isFirstResponder());
    type("zz");
    poll();
    frame(0.016f);
    EXPECT_STREQ(other->getStringValue(), "");
    other->onTouchBegan(ccp(0, 0));
    EXPECT_TRUE(EAGLView::sharedEGLView()->isFirstResponder());
    type("q");
    poll();
    EXPECT_STREQ(other->getStringValue(), "q");
    other->release();
}

// The style character must be one printable ASCII byte, 33 to 126.
TEST_F(TextFieldWidgetTest, ThePasswordStyleIsOnePrintableAsciiByte) {
    UITextField* widget = shown();
    UICCTextField* field = widget->getTextRenderer();
    widget->setPasswordEnable(true);
    EXPECT_TRUE(widget->isPasswordEnabled());
    widget->setText("xyz");
    struct Style {
        const char* text;
        const char* shown;
    };
    const Style styles[] = {{"!", "!!!"}, {"~", "~~~"}, {"\x7f", "***"}, {"\x1f", "***"},
                            {"\xC3", "***"}, {"\xC3\xA9", "***"}, {nullptr, "***"}};
    for (const Style& s : styles) {
        SCOPED_TRACE(testing::Message() << (s.text != nullptr ? s.text : "(null)"));
        field->setPasswordStyleText("*");
        widget->setPasswordStyleText(s.text);
        EXPECT_EQ(shownText(field), s.shown);
    }
    widget->setMaxLengthEnable(true);
    EXPECT_TRUE(widget->isMaxLengthEnabled());
}

// The cursor shows for half a second and hides for half a second, over and over
// (timed from the frame its blinking starts on).
TEST_F(TextFieldWidgetTest, TheCursorBlinksOnceASecond) {
    UITextField* widget = shown();
    CCLabelTTF* cursor = widget->getCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(cursor->getString(), "|");
    frame(0.016f);  // the blinking starts
    const struct {
        float step;
        int opacity;
    } steps[] = {{0.2f, 255}, {0.4f, 0}, {0.3f, 0}, {0.3f, 255}, {0.2f, 255}, {0.2f, 0}, {0.5f, 255}};
    float t = 0;
    for (const auto& s : steps) {
        frame(s.step);
        t += s.step;
        EXPECT_EQ(cursor->getOpacity(), s.opacity) << "at " << t << " s";
    }
}

// A widget taken off the screen while it has the keyboard, but kept by its
// owner to be shown again, closes the keyboard: typing reaches no field until
// one is touched again.
TEST_F(TextFieldWidgetTest, AFieldRemovedWhileAttachedClosesTheKeyboard) {
    UITextField* widget = shown();
    widget->retain();
    widget->onTouchBegan(ccp(0, 0));
    ASSERT_TRUE(EAGLView::sharedEGLView()->isFirstResponder());
    layer->removeWidget(widget);
    frame(0.016f);
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EXPECT_FALSE(EAGLView::sharedEGLView()->isFirstResponder());
    type("zz");
    poll();
    EXPECT_STREQ(widget->getStringValue(), "");
    layer->addWidget(widget);
    widget->onTouchBegan(ccp(0, 0));
    type("q");
    poll();
    EXPECT_STREQ(widget->getStringValue(), "q");
    widget->release();
}
