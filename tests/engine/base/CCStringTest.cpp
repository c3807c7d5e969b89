// CCStringTest.cpp: boxed text and numbers, and the object set.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "BaseTestSupport.h"
#include "base/CCBool.h"
#include "base/CCDouble.h"
#include "base/CCFloat.h"
#include "base/CCInteger.h"
#include "base/CCSet.h"
#include "base/CCString.h"

namespace {

using StringTest = PoolTest;
using SetTest = PoolTest;

TEST_F(StringTest, NumberConversionsFollowTheCLibrary) {
    struct Case { const char* text; int i; unsigned int u; };
    // Negative text wraps round in the unsigned conversion: -7 becomes 4294967296 - 7 =
    // 4294967289. Leading blanks are skipped, parsing stops at the first character that does not
    // fit, and text without a number gives 0.
    const Case cases[] = {{"12abc", 12, 12u}, {"abc", 0, 0u}, {"", 0, 0u}, {"  -7", -7, 4294967289u},
                          {"-1", -1, 4294967295u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i);
        EXPECT_EQ(s.uintValue(), c.u);
    }
    EXPECT_EQ(CCString("0.1").floatValue(), 0.1f);
    EXPECT_EQ(CCString("0.1").doubleValue(), 0.1);
    EXPECT_EQ(CCString("").floatValue(), 0.f);
    EXPECT_EQ(CCString("x").doubleValue(), 0.0);
}

TEST_F(StringTest, OnlyEmptyZeroAndFalseAreFalse) {
    const char* const falses[] = {"", "0", "false"};
    // The test is on the exact text, with no trimming, case folding or number parsing, so " 0" and
    // "0.0" count as true.
    const char* const trues[] = {"False", "FALSE", "no", "0.0", "1", " 0", "true"};
    for (const char* t : falses) EXPECT_FALSE(CCString(t).boolValue()) << "'" << t << "'";
    for (const char* t : trues) EXPECT_TRUE(CCString(t).boolValue()) << "'" << t << "'";
}

TEST_F(StringTest, TextLengthCompareAndEquality) {
    CCString* a = CCString::create("hello");
    EXPECT_STREQ(a->getCString(), "hello");
    EXPECT_EQ(a->length(), 5u);
    EXPECT_EQ(a->compare("hello"), 0);
    EXPECT_LT(a->compare("world"), 0);
    EXPECT_GT(a->compare("abc"), 0);

    EXPECT_TRUE(a->isEqual(CCString::create("hello")));
    EXPECT_FALSE(a->isEqual(CCString::create("hellO")));
    // A different class is never equal, even though the number matches the length of the text.
    EXPECT_FALSE(a->isEqual(CCInteger::create(5)));
    EXPECT_FALSE(a->isEqual(nullptr));

    // The copy is not pooled: its single reference belongs to the caller, who has to release it.
    CCString* copy = static_cast<CCString*>(a->copy());
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_TRUE(copy->isEqual(a));
    copy->release();
    // The cast selects the constructor that takes a C string; a null pointer gives empty text.
    EXPECT_STREQ(CCString(static_cast<const char*>(nullptr)).getCString(), "");
}

TEST_F(StringTest, FormatAndDataConstruction) {
    EXPECT_STREQ(CCString::createWithFormat("%d-%s", 7, "x")->getCString(), "7-x");

    const std::string big(200000, 'q');
    CCString* cut = CCString::createWithFormat("%s", big.c_str());
    // Formatted text is cut to a 100 KB buffer: 100 * 1024 = 102400 bytes, less one for the
    // terminator.
    EXPECT_EQ(cut->length(), 102399u);

    // The zero in the middle ends the text, so of the five bytes only "ab" remains.
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    CCString* s = CCString::createWithData(bytes, sizeof(bytes));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "ab");
    EXPECT_EQ(s->length(), 2u);
    // Null data yields no object, whereas a length of 0 with valid data yields an empty string
    // object.
    EXPECT_EQ(CCString::createWithData(nullptr, 4), nullptr);
    EXPECT_EQ(CCString::createWithData(bytes, 0)->length(), 0u);
}

TEST_F(StringTest, ContentsOfFile) {
    EXPECT_EQ(CCString::createWithContentsOfFile("/nonexistent/dir/file.txt"), nullptr);
    EXPECT_EQ(CCString::createWithContentsOfFile(nullptr), nullptr);

    // This has to be a writable array because mkstemp replaces the X characters in place.
    char path[] = "/tmp/ccstring-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // An empty file gives an empty string, unlike a missing one, which gives null.
    CCString* empty = CCString::createWithContentsOfFile(path);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);
    // Nine bytes: four, the zero and four more. The text read back stops at the zero.
    ASSERT_EQ(write(fd, "line\0rest", 9), 9);
    close(fd);
    CCString* text = CCString::createWithContentsOfFile(path);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "line");
    unlink(path);
}

TEST_F(StringTest, BoxedValuesKeepTheirValueAndDoNotCopy) {
    EXPECT_EQ(CCInteger::create(-5)->getValue(), -5);
    EXPECT_EQ(CCDouble::create(0.1)->getValue(), 0.1);
    EXPECT_EQ(CCBool::create(true)->getValue(), true);
    CCFloat* f = new CCFloat(1.5f);
    EXPECT_EQ(f->getValue(), 1.5f);
    EXPECT_EQ(f->copy(), nullptr);
    // Boxed numbers compare by identity, so two boxes holding 1.5 are not equal.
    EXPECT_FALSE(f->isEqual(CCFloat::create(1.5f)));
    f->release();
    EXPECT_EQ(CCInteger::create(1)->copy(), nullptr);
}

TEST_F(SetTest, MembersAreHeldOnceAndOrderedByAddress) {
    int deaths = 0;
    CCSet* set = CCSet::create();
    Probe* objs[3] = {Probe::create(&deaths), Probe::create(&deaths), Probe::create(&deaths)};
    for (Probe* p : objs) set->addObject(p);
    set->addObject(objs[0]);  // already a member: no second reference
    set->addObject(nullptr);
    EXPECT_EQ(set->count(), 3);
    // One reference is held by the autorelease pool and one by the set.
    EXPECT_EQ(objs[0]->retainCount(), 2u);

    // The set is ordered by address, so the object it hands out is its first member, the one with
    // the lowest address.
    CCObject* lowest = objs[0];
    for (Probe* p : objs) if (p < lowest) lowest = p;
    EXPECT_EQ(set->anyObject(), lowest);
    // Null orders below the objects here, so the first comparison passes and the later ones check
    // strictly rising addresses.
    CCObject* prev = nullptr;
    for (CCSetIterator it = set->begin(); it != set->end(); ++it) {
        EXPECT_LT(prev, *it);
        prev = *it;
    }

    Probe* stranger = Probe::create(&deaths);
    // Removing an object that is not a member must not release it, or the pool's reference would
    // be used up early.
    set->removeObject(stranger);
    EXPECT_EQ(stranger->retainCount(), 1u);
    EXPECT_FALSE(set->containsObject(stranger));
    set->removeObject(objs[1]);
    EXPECT_EQ(objs[1]->retainCount(), 1u);
    EXPECT_EQ(set->count(), 2);

    CCSet* copy = set->copy();
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->count(), 2);
    // The copy retains the members it shares: pool, set and copy make 3. Releasing the copy gives
    // its references back.
    EXPECT_EQ(objs[0]->retainCount(), 3u);
    copy->release();
    EXPECT_EQ(objs[0]->retainCount(), 2u);

    set->removeAllObjects();
    EXPECT_EQ(set->count(), 0);
    EXPECT_EQ(set->anyObject(), nullptr);
    EXPECT_EQ(objs[0]->retainCount(), 1u);
    drain();
    // The three members and the stranger were each held by the pool alone at the end, so the drain
    // destroys all 4.
    EXPECT_EQ(deaths, 4);
}

}  // namespace
