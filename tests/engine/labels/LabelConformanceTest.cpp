// LabelConformanceTest.cpp: the answers the labels and the text input give to
// correct callers: the IME dispatcher's attach, detach and notification order,
// bitmap-font glyph places at a content scale with an image offset, lines
// aligned around empty ones, colours cascaded to the letters, and the editable
// label's initialisers and placeholder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../bmfont/BMFontTestSupport.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "nodes/CCNodeRGBA.h"
#include "platform/CCIMEDispatcher.h"
#include "sprite_nodes/CCSprite.h"
#include "support/RenderTestSupport.h"
#include "text_input_node/CCTextFieldTTF.h"

using namespace render_test;
using namespace bmfont_test;

namespace {

// A delegate that logs every call the dispatcher makes, with its name.
class LoggingDelegate : public CCIMEDelegate {
public:
    LoggingDelegate(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
    bool canAttach = true;
    bool canDetach = true;

protected:
    bool canAttachWithIME() override {
        note("canAttach");
        return canAttach;
    }
    void didAttachWithIME() override { note("didAttach"); }
    bool canDetachWithIME() override {
        note("canDetach");
        return canDetach;
    }
    void didDetachWithIME() override { note("didDetach"); }
    void insertText(const char* text, int len) override {
        note("insert " + std::string(text, static_cast<size_t>(len)));
    }
    void deleteBackward() override { note("delete"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { note("willShow"); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override { note("didShow"); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo&) override { note("willHide"); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { note("didHide"); }

private:
    void note(const std::string& what) { m_log->push_back(m_name + ":" + what); }
    std::string m_name;
    std::vector<std::string>* m_log;
};

class LabelConformanceTest : public RenderTest {
protected:
    void TearDown() override {
        CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
        FNTConfigRemoveCache();
        RenderTest::TearDown();
    }
    static CCSprite* glyph(CCLabelBMFont* label, int index) {
        return dynamic_cast<CCSprite*>(label->getChildByTag(index));
    }
    static void type(const char* text, int len) {
        CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, len);
    }
};

}  // namespace

TEST_F(LabelConformanceTest, TheDispatcherAttachesOneDelegateAndNotifiesAllNewestFirst) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    std::vector<std::string> log;
    LoggingDelegate first("first", &log);
    LoggingDelegate second("second", &log);
    CCIMEKeyboardNotificationInfo info;

    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (std::vector<std::string>{"second:willShow", "first:willShow", "second:didHide",
                                             "first:didHide"}));
    log.clear();

    // Nothing attached: typing and deleting reach nobody, detaching fails.
    type("x", 1);
    ime->dispatchDeleteBackward();
    EXPECT_FALSE(ime->detachDelegateWithIME(&first));
    EXPECT_EQ(log, (std::vector<std::string>{}));

    ASSERT_TRUE(first.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"first:canAttach", "first:didAttach"}));
    log.clear();

    // Only the attached one gets text, and only len bytes of it; empty or null
    // text never reaches it.
    type("xyz", 2);
    type("", 0);
    type(nullptr, 3);
    type("w", -1);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(log, (std::vector<std::string>{"first:insert xy", "first:delete"}));
    log.clear();

    // A second delegate takes over only when the first lets go; the first hears
    // its detach before the second its attach.
    first.canDetach = false;
    EXPECT_FALSE(second.attachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), &first);
    first.canDetach = true;
    second.canAttach = false;
    EXPECT_FALSE(second.attachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), &first);
    log.clear();
    second.canAttach = true;
    ASSERT_TRUE(second.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"first:canDetach", "second:canAttach", "first:didDetach",
                                             "second:didAttach"}));
    log.clear();

    // Attaching the attached one again asks it both questions and tells it both.
    ASSERT_TRUE(second.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"second:canDetach", "second:canAttach", "second:didDetach",
                                             "second:didAttach"}));
    log.clear();

    // Only the attached delegate detaches.
    EXPECT_FALSE(first.detachWithIME());
    second.canDetach = false;
    EXPECT_FALSE(second.detachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), &second);
    second.canDetach = true;
    log.clear();

    // Removing the attached delegate clears the attachment without a detach call;
    // an unregistered delegate cannot attach.
    ime->removeDelegate(&second);
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
    EXPECT_FALSE(second.attachWithIME());
    ime->dispatchKeyboardWillHide(info);
    EXPECT_EQ(log, (std::vector<std::string>{"first:willHide"}));
    // Adding it again puts it first; adding it twice does not notify it twice.
    ime->addDelegate(&second);
    ime->addDelegate(&second);
    ime->addDelegate(nullptr);
    log.clear();
    ime->dispatchKeyboardDidShow(info);
    EXPECT_EQ(log, (std::vector<std::string>{"second:didShow", "first:didShow"}));
}

// At a content scale of 2 glyph rectangles are in points and moved by the image
// offset; places are the pixel formulas divided by the scale.
TEST_F(LabelConformanceTest, BitmapGlyphsAtAContentScaleWithAnImageOffset) {
    CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
    const std::string font = writeFont();
    CCLabelBMFont* label = CCLabelBMFont::create("ab", font.c_str(), kCCLabelAutomaticWidth,
                                                 kCCTextAlignmentLeft, CCPoint(1, 2));
    ASSERT_NE(label, nullptr);
    struct Expected {
        int tag;
        float rectX, rectY, x, y;
    };
    // a: x = (0 + 0 + 8 / 2) / 2, y = (0 + (10 - 1) - 4 * 0.5 * 2) / 2.
    // b: x = (10 + 1 + 4 - 2) / 2, y = (0 + (10 - 2) - 4) / 2.
    const Expected expected[] = {{0, 0 + 1, 0 + 2, 2, 2.5f}, {1, 4 + 1, 0 + 2, 6.5f, 2}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.tag);
        CCSprite* sprite = glyph(label, e.tag);
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, e.rectX);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.y, e.rectY);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 4);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().size.height, 4);
        EXPECT_FLOAT_EQ(sprite->getPositionX(), e.x);
        EXPECT_FLOAT_EQ(sprite->getPositionY(), e.y);
    }
    EXPECT_FLOAT_EQ(label->getContentSize().width, 18 / 2.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10 / 2.0f);
}

// Each line is aligned on its own; an empty line only counts as a line.
TEST_F(LabelConformanceTest, BitmapLinesAlignAroundEmptyLines) {
    const std::string font = writeFont();
    struct Case {
        CCTextAlignment alignment;
        float firstLineLast, lastLine;
    };
    // Content width 30; "aaa" is 28 wide (last x 24 + 4), "a" is 8.
    const Case cases[] = {{kCCTextAlignmentLeft, 24, 4},
                          {kCCTextAlignmentCenter, 24 + (15 - 14), 4 + (15 - 4)},
                          {kCCTextAlignmentRight, 24 + (30 - 28), 4 + (30 - 8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        CCLabelBMFont* label = CCLabelBMFont::create("aaa\n\na", font.c_str(), kCCLabelAutomaticWidth,
                                                     c.alignment);
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 30);
        EXPECT_FLOAT_EQ(label->getContentSize().height, 30);
        ASSERT_NE(glyph(label, 2), nullptr);
        ASSERT_NE(glyph(label, 5), nullptr);
        EXPECT_FLOAT_EQ(glyph(label, 2)->getPositionX(), c.firstLineLast);
        EXPECT_FLOAT_EQ(glyph(label, 2)->getPositionY(), 20 + 9 - 4);
        EXPECT_FLOAT_EQ(glyph(label, 5)->getPositionX(), c.lastLine);
        EXPECT_FLOAT_EQ(glyph(label, 5)->getPositionY(), 0 + 9 - 4);
    }
}

// The label's colour is its own times a cascading parent's, truncated; letters
// show the label's displayed colour, also letters made after it was set.
TEST_F(LabelConformanceTest, BitmapColourCascadesThroughTheLabelToItsLetters) {
    const std::string font = writeFont();
    CCLabelBMFont* label = CCLabelBMFont::create("a", font.c_str());
    ASSERT_NE(label, nullptr);
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setColor(ccc3(128, 255, 64));
    parent->addChild(label);

    parent->setCascadeColorEnabled(false);
    label->setColor(ccc3(200, 100, 50));
    EXPECT_EQ(label->getDisplayedColor().r, 200);
    EXPECT_EQ(label->getColor().r, 200);

    parent->setCascadeColorEnabled(true);
    label->setColor(ccc3(200, 100, 50));
    const ccColor3B shown = label->getDisplayedColor();
    EXPECT_EQ(shown.r, 100);  // 200 * 128 / 255 = 100.39
    EXPECT_EQ(shown.g, 100);
    EXPECT_EQ(shown.b, 12);  // 50 * 64 / 255 = 12.5
    EXPECT_EQ(label->getColor().r, 200);
    label->setString("aa");
    for (int tag : {0, 1}) {
        SCOPED_TRACE(tag);
        ASSERT_NE(glyph(label, tag), nullptr);
        EXPECT_EQ(glyph(label, tag)->getDisplayedColor().r, 100);
        EXPECT_EQ(glyph(label, tag)->getDisplayedColor().b, 12);
    }

    // Without cascading the label keeps its colour to itself.
    label->setCascadeColorEnabled(false);
    label->setColor(ccc3(10, 20, 30));
    EXPECT_EQ(label->getDisplayedColor().r, 10);
    EXPECT_EQ(glyph(label, 0)->getDisplayedColor().r, 100);
}

// Longer and shorter texts: the letters only grow in number, those past the
// text stay as hidden children, and the same letter objects come back.
TEST_F(LabelConformanceTest, BitmapLettersAreReusedByIndex) {
    const std::string font = writeFont();
    CCLabelBMFont* label = CCLabelBMFont::create("ab", font.c_str());
    ASSERT_NE(label, nullptr);
    CCSprite* second = glyph(label, 1);
    label->setString("abab");
    EXPECT_EQ(label->getChildrenCount(), 4u);
    EXPECT_EQ(glyph(label, 1), second);
    label->setString("b");
    EXPECT_EQ(label->getChildrenCount(), 4u);
    const bool visible[] = {true, false, false, false};
    for (int tag = 0; tag < 4; ++tag) {
        SCOPED_TRACE(tag);
        ASSERT_NE(glyph(label, tag), nullptr);
        EXPECT_EQ(glyph(label, tag)->isVisible(), visible[tag]);
        EXPECT_EQ(glyph(label, tag)->getZOrder(), tag);
    }
    // The letter at index 0 now shows b's rectangle.
    EXPECT_FLOAT_EQ(glyph(label, 0)->getTextureRect().origin.x, 8);
    label->setString("a b");
    EXPECT_EQ(label->getChildrenCount(), 4u);
    EXPECT_TRUE(glyph(label, 1)->isVisible()) << "the space has a glyph in this font";
    EXPECT_EQ(glyph(label, 1), second);
}

// The two initialisers of the editable label and the placeholder rules.
TEST_F(LabelConformanceTest, EditableLabelInitialisersAndPlaceholder) {
    CCTextFieldTTF* boxed = CCTextFieldTTF::textFieldWithPlaceHolder("hint", CCSize(80, 20), kCCTextAlignmentRight,
                                                                     "DejaVu Sans", 12);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->getDimensions().width, 80);
    EXPECT_EQ(boxed->getDimensions().height, 20);
    EXPECT_EQ(boxed->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_EQ(boxed->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_STREQ(boxed->getPlaceHolder(), "hint");
    EXPECT_STREQ(boxed->CCLabelTTF::getString(), "hint");
    EXPECT_STREQ(boxed->getString(), "");
    EXPECT_EQ(boxed->getCharCount(), 0);
    EXPECT_FALSE(boxed->isSecureTextEntry());

    CCTextFieldTTF* plain = CCTextFieldTTF::textFieldWithPlaceHolder(nullptr, "DejaVu Sans", 12);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getPlaceHolder(), "");
    EXPECT_EQ(plain->getHorizontalAlignment(), kCCTextAlignmentLeft);

    // A placeholder set while there is text waits until the text is gone.
    plain->setString("typed");
    plain->setPlaceHolder("later");
    EXPECT_STREQ(plain->CCLabelTTF::getString(), "typed");
    plain->setString(nullptr);
    EXPECT_STREQ(plain->CCLabelTTF::getString(), "later");
    plain->setPlaceHolder(nullptr);
    EXPECT_STREQ(plain->getPlaceHolder(), "");

    // A lone newline ends editing of an attached field; text after it is lost.
    ASSERT_TRUE(plain->attachWithIME());
    type("\nzz", 3);
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EXPECT_STREQ(plain->getString(), "");
}

// White space ends a word whether or not the font draws it: a font without a
// space glyph still wraps between words, in both wrapping modes.
TEST_F(LabelConformanceTest, BitmapTextWrapsAtSpacesTheFontHasNoGlyphFor) {
    std::string body = kFontBody;
    const std::string spaceLine = "char id=32 ";
    body.erase(body.find(spaceLine), body.find('\n', body.find(spaceLine)) + 1 - body.find(spaceLine));
    ASSERT_EQ(body.find("id=32"), std::string::npos);
    const std::string font = writeFont(body);
    struct Case {
        const char* text;
        float width;
        bool anywhere;
        const char* wrapped;
    };
    // Without the space glyph "aaa aaa" is six glyphs 10 apart, 58 wide.
    const Case cases[] = {
        {"aaa aaa", 50, false, "aaa\naaa"},
        {"aaa aaa", 50, true, "aaa aa\na"},  // anywhere: cut where the glyph does not fit
        {"aaa aaa", 60, false, "aaa aaa"},
        {"aaaa\taa", 50, false, "aaaa\naa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.width << (c.anywhere ? " anywhere" : ""));
        CCLabelBMFont* label = CCLabelBMFont::create("", font.c_str());
        ASSERT_NE(label, nullptr);
        label->setLineBreakWithoutSpace(c.anywhere);
        label->setWidth(c.width);
        label->setString(c.text);
        std::string wrapped;
        for (const unsigned short* p = label->getCurrentString(); p != nullptr && *p != 0; ++p) {
            wrapped += static_cast<char>(*p);
        }
        EXPECT_EQ(wrapped, c.wrapped);
    }
}

// Initialising a label again renders what the new initialisation asks for, also
// when its text is the one shown before: the sprite's own init dropped the old
// texture, so a text equal to the old one was left undrawn.
TEST_F(LabelConformanceTest, InitialisingALabelAgainRendersItsText) {
    CCLabelTTF* label = CCLabelTTF::create("Hi", "DejaVu Sans", 12);
    ASSERT_NE(label, nullptr);
    const float small = label->getContentSize().width;
    ASSERT_TRUE(label->initWithString("Hi", "DejaVu Sans", 30));
    EXPECT_GT(label->getContentSize().width, small);

    // A field re-initialised from a script keeps showing its placeholder.
    CCTextFieldTTF* field = CCTextFieldTTF::textFieldWithPlaceHolder("name", "DejaVu Sans", 20);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->init());
    EXPECT_STREQ(field->getFontName(), "Helvetica");
    EXPECT_STREQ(field->CCLabelTTF::getString(), "name");
    EXPECT_GT(field->getContentSize().width, 0);

    // An empty text after a shown one leaves the label empty.
    ASSERT_TRUE(label->init());
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(label->getContentSize().width, 0);
}

// Lines are told apart by their first characters only: the count lines define
// nothing, a line that does not start with a known word is ignored, and of
// several page lines the last names the page.
TEST_F(LabelConformanceTest, FontLinesAreToldApartByHowTheyStart) {
    const std::string font = writeFont(
        "chars count=97 id=99\n"
        " char id=100 x=0 y=0 width=8 height=8 xadvance=10\n"
        "character id=101 x=0 y=0 width=8 height=8 xadvance=12\n"
        "kernings count=1 first=97 second=101 amount=9\n"
        "kerning  first=97 second=101 amount=7\n"
        "page id=1 file=\"second.png\"\n"
        "common lineHeight=0\n"
        "common lineHeight=12 base=8\n",
        "page id=0 file=\"first.png\"\n");
    CCBMFontConfiguration* config = CCBMFontConfiguration::create(font.c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{101}));
    EXPECT_EQ(config->fontDefForCharacter(101)->xAdvance, 12);
    EXPECT_EQ(config->kerningAmountForFirst(97, 101), 0);
    EXPECT_EQ(config->getAtlasName(), directoryOf(font) + "/second.png");
    EXPECT_EQ(config->getCommonHeight(), 12);
}

// A field initialised with a placeholder starts empty and shows the placeholder;
// the placeholder is not taken for typed text.
TEST_F(LabelConformanceTest, AFieldInitialisedWithAPlaceholderStartsEmpty) {
    for (bool boxed : {false, true}) {
        SCOPED_TRACE(boxed ? "with a box" : "without a box");
        CCTextFieldTTF* field = new CCTextFieldTTF();
        ASSERT_TRUE(boxed ? field->initWithPlaceHolder("name", CCSize(60, 20), kCCTextAlignmentCenter, "DejaVu Sans", 12)
                          : field->initWithPlaceHolder("name", "DejaVu Sans", 12));
        EXPECT_STREQ(field->getString(), "");
        EXPECT_EQ(field->getCharCount(), 0);
        EXPECT_STREQ(field->getPlaceHolder(), "name");
        EXPECT_STREQ(field->CCLabelTTF::getString(), "name");
        field->setSecureTextEntry(true);
        EXPECT_STREQ(field->CCLabelTTF::getString(), "name") << "nothing typed, nothing masked";
        field->release();
    }
}
