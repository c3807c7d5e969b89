// TextFieldTTFTest.cpp: the editable label: typed text through the IME
// dispatcher, a newline that ends editing, deletion by UTF-8 character, masked
// text, the delegate's vetoes, and the placeholder drawn in its own colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CCIMEDispatcher.h"
#include "support/RenderTestSupport.h"
#include "text_input_node/CCTextFieldTTF.h"

using namespace render_test;

namespace {

struct Recorder : CCTextFieldDelegate {
    std::vector<std::string> calls;
    bool refuseAttach = false;
    bool takeInsert = false;
    bool takeDelete = false;
    bool skipDraw = false;
    std::string deleted;
    const char* deletedAt = nullptr;

    bool onTextFieldAttachWithIME(CCTextFieldTTF*) override {
        calls.push_back("attach");
        return refuseAttach;
    }
    bool onTextFieldDetachWithIME(CCTextFieldTTF*) override {
        calls.push_back("detach");
        return false;
    }
    bool onTextFieldInsertText(CCTextFieldTTF*, const char* text, int len) override {
        calls.push_back("insert " + std::string(text, static_cast<size_t>(len)));
        return takeInsert;
    }
    bool onTextFieldDeleteBackward(CCTextFieldTTF*, const char* text, int len) override {
        deleted.assign(text, static_cast<size_t>(len));
        deletedAt = text;
        calls.push_back("delete");
        return takeDelete;
    }
    bool onDraw(CCTextFieldTTF*) override { return skipDraw; }
};

class TextFieldTTFTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        field = CCTextFieldTTF::textFieldWithPlaceHolder("name", "DejaVu Sans", 20);
        ASSERT_NE(field, nullptr);
    }
    void TearDown() override {
        field->detachWithIME();
        RenderTest::TearDown();
    }
    static void type(const std::string& text) {
        CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), static_cast<int>(text.size()));
    }
    static void backspace() { CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }
    // What the label shows (the field's getString is the input text).
    std::string shown() { return field->CCLabelTTF::getString(); }

    CCTextFieldTTF* field = nullptr;
};

}  // namespace

TEST_F(TextFieldTTFTest, TypedTextUpToANewlineThenEditingEnds) {
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(field->getColorSpaceHolder().r, 127);
    ASSERT_TRUE(field->attachWithIME());
    type("ab\ncd");
    EXPECT_STREQ(field->getString(), "ab");
    EXPECT_EQ(shown(), "ab");
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr) << "the newline detached it";
    type("lost");
    EXPECT_STREQ(field->getString(), "ab");
    type("");
    EXPECT_EQ(field->getCharCount(), 2);
}

// A carriage return is a line break as well (text from a system that ends its
// lines with one, alone or before a newline): the field keeps no invisible
// control character and editing ends there.
TEST_F(TextFieldTTFTest, EveryLineBreakEndsTheLineAndEditing) {
    for (const char* typed : {"ab\r\ncd", "ab\rcd", "ab\n\rcd"}) {
        SCOPED_TRACE(testing::PrintToString(typed));
        field->setString("");
        ASSERT_TRUE(field->attachWithIME());
        type(typed);
        EXPECT_STREQ(field->getString(), "ab");
        EXPECT_EQ(field->getCharCount(), 2);
        EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    }
}

TEST_F(TextFieldTTFTest, BackspaceRemovesOneUtf8Character) {
    ASSERT_TRUE(field->attachWithIME());
    type("a\xC3\xA9\xE4\xB8\xAD");  // a é 中
    EXPECT_EQ(field->getCharCount(), 3);
    backspace();
    EXPECT_STREQ(field->getString(), "a\xC3\xA9");
    backspace();
    backspace();
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(), "name") << "empty again: the placeholder";
    backspace();  // nothing left: nothing happens
    EXPECT_STREQ(field->getString(), "");
}

// A script's text may hold bytes that start no UTF-8 character; the label draws
// each as one character (U+FFFD). The count, the bullets and Backspace take them
// as drawn: one character each, removed alone.
TEST_F(TextFieldTTFTest, BytesThatStartNoCharacterCountAsTheyAreDrawn) {
    struct Case {
        const char* text;
        int characters;
        const char* afterBackspace;
    };
    const Case cases[] = {
        {"a\x80", 2, "a"},
        {"\x80\x80\x80", 3, "\x80\x80"},
        {"a\xE4\xB8", 3, "a\xE4"},         // a character cut short: two bytes drawn
        {"\xC0\x80z", 3, "\xC0\x80"},       // an overlong form
        {"\xED\xA0\x80", 3, "\xED\xA0"},   // a surrogate
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", 2, "\xE4\xB8\xAD"},  // valid: as before
        {"\xF0\x9F\x98\x80\x80", 2, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        field->setSecureTextEntry(false);
        field->setString(c.text);
        EXPECT_EQ(field->getCharCount(), c.characters);
        field->setSecureTextEntry(true);
        std::string bullets;
        for (int i = 0; i < c.characters; ++i) bullets += "\xE2\x80\xA2";
        EXPECT_EQ(shown(), bullets);
        ASSERT_TRUE(field->attachWithIME());
        backspace();
        EXPECT_STREQ(field->getString(), c.afterBackspace);
        EXPECT_EQ(field->getCharCount(), c.characters - 1);
        field->detachWithIME();
    }
}

TEST_F(TextFieldTTFTest, MaskedTextShowsOneBulletPerCharacter) {
    field->setString("\xC3\xA9x");
    field->setSecureTextEntry(true);
    EXPECT_EQ(shown(), "\xE2\x80\xA2\xE2\x80\xA2") << "two characters, two bullets";
    EXPECT_STREQ(field->getString(), "\xC3\xA9x");
    EXPECT_EQ(field->getCharCount(), 2);
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(), "\xC3\xA9x");
}

TEST_F(TextFieldTTFTest, TheDelegateVetoesAndTakesOver) {
    Recorder recorder;
    field->setDelegate(&recorder);
    recorder.refuseAttach = true;
    EXPECT_FALSE(field->attachWithIME());
    recorder.refuseAttach = false;
    ASSERT_TRUE(field->attachWithIME());

    // Taking the text before a newline also keeps the newline from detaching.
    recorder.takeInsert = true;
    type("ab\ncd");
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), static_cast<CCIMEDelegate*>(field));
    recorder.takeInsert = false;
    type("\xC3\xA9");
    recorder.takeDelete = true;
    backspace();
    EXPECT_EQ(recorder.deleted, "\xC3\xA9");
    EXPECT_NE(recorder.deletedAt, field->getString()) << "the delegate gets a copy";
    EXPECT_STREQ(field->getString(), "\xC3\xA9");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"attach", "attach", "insert ab", "insert \xC3\xA9", "delete"}));
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, ThePlaceholderDrawsInItsOwnColour) {
    CCTextFieldTTF* block = CCTextFieldTTF::textFieldWithPlaceHolder("\u2588", "DejaVu Sans", 24);
    ASSERT_NE(block, nullptr);
    block->setPosition(CCPoint(32, 32));
    block->setColorSpaceHolder(ccc3(255, 0, 0));
    block->setColor(ccc3(0, 255, 0));
    drawFrame(block);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
    EXPECT_EQ(block->getColor().g, 255) << "the label's own colour is back";
    block->setString("\u2588");
    drawFrame(block);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{0, 255, 0, 255}));
    Recorder recorder;
    recorder.skipDraw = true;
    block->setDelegate(&recorder);
    drawFrame(block);
    EXPECT_EQ(readPixel(32, 32).a, 0);
    block->setDelegate(nullptr);
}

// A field taken off the scene while it has the keyboard (removed, or its scene
// replaced) gives the keyboard up with its detach notification: typing would
// otherwise go on into a field nobody sees. Put back, it edits again.
TEST_F(TextFieldTTFTest, AFieldThatLeavesTheSceneGivesUpTheKeyboard) {
    Recorder recorder;
    field->setDelegate(&recorder);
    CCNode* scene = CCNode::create();
    scene->onEnter();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "removed from its parent" : "its parent left the scene");
        scene->addChild(field);
        ASSERT_TRUE(field->attachWithIME());
        recorder.calls.clear();
        if (round == 0) {
            scene->removeChild(field, true);
        } else {
            scene->onExit();
        }
        EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"detach"}));
        type("lost");
        EXPECT_STREQ(field->getString(), "");
        if (round == 1) {
            scene->onEnter();
            scene->removeChild(field, true);
        }
    }
    scene->addChild(field);
    ASSERT_TRUE(field->attachWithIME());
    type("ok");
    EXPECT_STREQ(field->getString(), "ok");
    scene->onExit();
    field->setDelegate(nullptr);
}
