// CCDataVisitorTest.cpp: the pretty printer and the brace-notation parsers.
#include <string>

#include "BaseTestSupport.h"
#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCDataVisitor.h"
#include "base/CCDictionary.h"
#include "base/CCDouble.h"
#include "base/CCFloat.h"
#include "base/CCInteger.h"
#include "base/CCNS.h"
#include "base/CCSet.h"

namespace {

using PrettyPrinterTest = PoolTest;

// The object picks the printer's overload for its own type through acceptVisitor, and the printer
// gathers the text. Indentation starts at level 0, and obj must not be null.
std::string print(CCObject* obj) {
    CCPrettyPrinter printer(0);
    obj->acceptVisitor(printer);
    return printer.getResult();
}

TEST_F(PrettyPrinterTest, ScalarsPrintAsText) {
    EXPECT_EQ(print(CCBool::create(true)), "true");
    EXPECT_EQ(print(CCBool::create(false)), "false");
    EXPECT_EQ(print(CCInteger::create(-12)), "-12");
    // Both floating types print six decimals. 0.5 and 2.25 are exact in binary, so rounding cannot
    // alter the expected text.
    EXPECT_EQ(print(CCDouble::create(0.5)), "0.500000");
    CCFloat* f = CCFloat::create(2.25f);
    EXPECT_EQ(print(f), "2.250000");
    EXPECT_EQ(print(CCString::create("abc")), "abc");
    CCObject* plain = (new CCObject())->autorelease();
    char buf[32];
    // An object without a text form prints its address. How %p looks depends on the platform, so
    // the expected text is made with the same format.
    snprintf(buf, sizeof(buf), "%p", static_cast<void*>(plain));
    EXPECT_EQ(print(plain), buf);

    CCPrettyPrinter printer;
    CCString::create("x")->acceptVisitor(printer);
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
}

TEST_F(PrettyPrinterTest, ArraysDictionariesAndSetsPrintAsIndentedBlocks) {
    CCArray* arr = CCArray::create(CCString::create("a"), CCString::create("b"), nullptr);
    EXPECT_EQ(print(arr), "\n<array>\n\t00: a\n\t01: b\n</array>");

    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCArray::create(), "list");
    dict->setObject(CCInteger::create(1), "n");
    // A nested container starts on its own line, one tab deeper than its key, and an empty one
    // leaves a blank line between its tags.
    EXPECT_EQ(print(dict), "\n<dict>\n\tlist: \n\t<array>\n\n\t</array>\n\tn: 1\n</dict>");

    CCSet* set = CCSet::create();
    set->addObject(CCString::create("s"));
    // A set ends with a line break after its closing tag, which arrays and dictionaries do not,
    // and its elements carry no index or key.
    EXPECT_EQ(print(set), "\n<set>\n\ts\n</set>\n");
}

TEST(BraceParsingTest, Points) {
    struct Case { const char* text; float x, y; };
    // Text before the first opening brace is skipped, but a malformed pair gives zero as a whole:
    // "{1,2,3}" does not yield 1 and 2, nor does "{1,}" keep its 1. A closing brace ahead of the
    // opening one also gives zero.
    const Case cases[] = {
        {"{1.5, 2}", 1.5f, 2}, {"{1,2,3}", 0, 0},  {"{1,}", 0, 0},   {"{1,2", 0, 0},
        {"junk{3,4}", 3, 4},   {"{{1,2}}", 0, 0},  {"{a,b}", 0, 0},  {"", 0, 0},
        {"}{1,2}", 0, 0},      {"{,2}", 0, 0},     {"{}", 0, 0},     {"{-1e2, .5}", -100, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CCPoint p = CCPointFromString(c.text);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    EXPECT_TRUE(CCPointFromString(nullptr).equals(CCPointZero));
    const CCSize s = CCSizeFromString("{30, 40}");
    EXPECT_EQ(s.width, 30);
    EXPECT_EQ(s.height, 40);
    EXPECT_TRUE(CCSizeFromString("{30}").equals(CCSizeZero));
}

TEST(BraceParsingTest, Rectangles) {
    struct Case { const char* text; float x, y, w, h; };
    // A rectangle needs the outer braces and two complete pairs with a comma between them. If one
    // piece is missing, all four numbers are zero, even when the first pair could be read.
    const Case cases[] = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{1,2},{3,4}", 0, 0, 0, 0},
        {"{1,2}", 0, 0, 0, 0},
        {"{{1.5, -2}, {30, 40}}", 1.5f, -2, 30, 40},
        {"{{1,2}{3,4}}", 0, 0, 0, 0},
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CCRect r = CCRectFromString(c.text);
        EXPECT_EQ(r.origin.x, c.x);
        EXPECT_EQ(r.origin.y, c.y);
        EXPECT_EQ(r.size.width, c.w);
        EXPECT_EQ(r.size.height, c.h);
    }
    EXPECT_TRUE(CCRectFromString(nullptr).equals(CCRectZero));
}

}  // namespace
