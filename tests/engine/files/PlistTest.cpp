// PlistTest.cpp: property lists read into dictionaries and arrays, and
// dictionaries written back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "FilesTestSupport.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "base/CCInteger.h"
#include "base/CCString.h"
#include "platform/CCFileUtils.h"
#include "support/PlistNumberCases.h"

using files_test::TempDir;

namespace {

// Every test gets a temporary folder and file utilities that are set up anew for it, so the short
// file names in the tests are looked up there. What the tests make with create() is left to the
// autorelease pool, while the results of the createCC... calls are released by the tests
// themselves.
class PlistTest : public ::testing::Test {
protected:
    void SetUp() override { files_test::resetFileUtils(dir.path()); }
    // Popping the pool lets go of the autoreleased dictionaries, arrays and strings of the test,
    // so they do not pile up from one test to the next.
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        CCPoolManager::sharedPoolManager()->pop();
    }

    CCFileUtils* files() { return CCFileUtils::sharedFileUtils(); }

    // A missing key and a value that is not a string both give "<absent>", since dynamic_cast of a
    // null pointer is null as well. An empty string gives "" and so can be told apart from them.
    // The dictionary itself must not be null.
    static std::string text(CCDictionary* dict, const char* key) {
        CCString* s = dynamic_cast<CCString*>(dict->objectForKey(key));
        return s != nullptr ? s->getCString() : "<absent>";
    }

    // As a member it is constructed before SetUp, which needs its path, and destroyed after
    // TearDown.
    TempDir dir;
};

// Twelve keys that cover each kind of value, among them an escaped ampersand, a padded number with
// a sign and leading zeros, an empty string and nested containers. The data and date elements are
// there to be left out.
const char* const kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>name</key><string>hero &amp; co</string>
    <key>count</key><integer>3</integer>
    <key>padded</key><integer> +007 </integer>
    <key>half</key><real>0.5</real>
    <key>tenth</key><real>0.1</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>blob</key><data>AAEC</data>
    <key>when</key><date>2013-01-01T00:00:00Z</date>
    <key>empty</key><string/>
    <key>frames</key>
    <dict>
        <key>a.png</key><dict><key>rotated</key><false/></dict>
    </dict>
    <key>list</key><array><string>x</string><integer>2</integer><data>AA==</data><array/></array>
</dict>
</plist>)";

TEST_F(PlistTest, ValuesBecomeStringsDictionariesAndArrays) {
    dir.write("sample.plist", kSample);
    CCDictionary* dict = files()->createCCDictionaryWithContentsOfFile("sample.plist");
    ASSERT_NE(dict, nullptr);
    // The caller holds the only reference, so the release() at the end of the test frees the
    // dictionary.
    EXPECT_EQ(dict->retainCount(), 1u);

    const struct {
        const char* key;
        const char* value;
    } kCases[] = {{"name", "hero & co"}, {"count", "3"}, {"padded", "7"}, {"half", "0.5"},
                  {"tenth", "0.1"},      {"yes", "1"},   {"no", "0"},     {"empty", ""},
                  {"blob", "<absent>"},  {"when", "<absent>"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(text(dict, c.key), c.value);
    }
    // Of the twelve keys in the sample, blob and when are dropped together with their values,
    // which leaves ten.
    EXPECT_EQ(dict->count(), 10u);

    CCDictionary* frames = dynamic_cast<CCDictionary*>(dict->objectForKey("frames"));
    ASSERT_NE(frames, nullptr);
    CCDictionary* frame = dynamic_cast<CCDictionary*>(frames->objectForKey("a.png"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(dynamic_cast<CCString*>(frame->objectForKey("rotated"))->boolValue());

    CCArray* list = dynamic_cast<CCArray*>(dict->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3u);  // the data element is left out
    EXPECT_STREQ(dynamic_cast<CCString*>(list->objectAtIndex(1))->getCString(), "2");
    // The empty array is the fourth element in the file but sits at index 2, because the elements
    // after a dropped one move up.
    EXPECT_NE(dynamic_cast<CCArray*>(list->objectAtIndex(2)), nullptr);
    dict->release();
}

// Numbers become their plain decimal text, never an exponent form: readers
// that take an integer stop at the exponent ("7.7e+02" reads as 7).
TEST_F(PlistTest, NumbersBecomeTheirPlainTextInDictionariesAndArrays) {
    const std::vector<plist_numbers::Case>& cases = plist_numbers::cases();
    // The same elements go into a dictionary and into an array, so that both ways of reading are
    // held to one table.
    std::string body;
    std::string items;
    for (size_t i = 0; i < cases.size(); ++i) {
        body += "<key>" + plist_numbers::keyOf(i) + "</key>" + cases[i].element;
        items += cases[i].element;
    }
    dir.write("numbers.plist", "<plist><dict>" + body + "</dict></plist>");
    dir.write("list.plist", "<plist><array>" + items + "</array></plist>");
    CCDictionary* dict = files()->createCCDictionaryWithContentsOfFile("numbers.plist");
    ASSERT_NE(dict, nullptr);
    CCArray* list = files()->createCCArrayWithContentsOfFile("list.plist");
    ASSERT_EQ(list->count(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const plist_numbers::Case& c = cases[i];
        SCOPED_TRACE(c.element);
        EXPECT_EQ(text(dict, plist_numbers::keyOf(i).c_str()), c.text);
        CCString* item = dynamic_cast<CCString*>(list->objectAtIndex(static_cast<unsigned int>(i)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(item->getCString()), c.text);
        EXPECT_EQ(item->doubleValue(), c.value);
        // The largest float is about 3.4e38. Converting a greater double to float is undefined in
        // C++, so larger values are compared as doubles only.
        if (c.value < 3e38) {
            EXPECT_EQ(item->floatValue(), static_cast<float>(c.value));
        }
        if (c.isInt) {
            EXPECT_EQ(item->intValue(), c.whole);
        }
    }
    dict->release();
    list->release();
}

TEST_F(PlistTest, UnreadableFilesGiveNullDictionaryAndEmptyArray) {
    // The first 200 characters end among the entries, long before the closing tags of the
    // dictionary and the list.
    dir.write("truncated.plist", std::string(kSample).substr(0, 200));
    dir.write("array.plist", "<plist><array><string>a</string><string>b</string></array></plist>");
    // The length of 9 is needed because the first byte is zero; without it the string would be
    // empty.
    dir.write("garbage.plist", std::string("\x00\xff<<>>&&\x01", 9));
    dir.mkdir("folder.plist");

    // array.plist is well formed but has an array at its root, and folder.plist exists but is a
    // folder. Both count as unreadable here, just like the broken and the missing file, and both
    // ways of making a dictionary answer null.
    for (const char* name : {"truncated.plist", "array.plist", "garbage.plist", "missing.plist",
                             "folder.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files()->createCCDictionaryWithContentsOfFile(name), nullptr);
        EXPECT_EQ(CCDictionary::createWithContentsOfFile(name), nullptr);
    }
    // Unlike the dictionary call, the array call does not return null for a bad file. It returns
    // an empty array, which the caller still has to release.
    for (const char* name : {"truncated.plist", "sample-missing.plist", "garbage.plist"}) {
        SCOPED_TRACE(name);
        CCArray* array = files()->createCCArrayWithContentsOfFile(name);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->count(), 0u);
        array->release();
    }
    CCArray* array = files()->createCCArrayWithContentsOfFile("array.plist");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 2u);
    array->release();
}

TEST_F(PlistTest, WrittenDictionaryReadsBackWithNumbersAsStrings) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("<tag> & \"quotes\" \xE2\x82\xAC"), "text");
    // A CCInteger is not written. Here its key disappears with it, and in the list below the
    // element is left out, so the three elements come back as two: the string "one" and the empty
    // dictionary.
    dict->setObject(CCInteger::create(5), "skipped");
    CCArray* list = CCArray::create();
    list->addObject(CCString::create("one"));
    list->addObject(CCInteger::create(2));
    list->addObject(CCDictionary::create());
    dict->setObject(list, "list");
    CCDictionary* inner = CCDictionary::create();
    inner->setObject(CCString::create("7"), "n");
    dict->setObject(inner, "inner");

    const std::string path = dir.path() + "written.plist";
    ASSERT_TRUE(files()->writeToFile(dict, path));

    CCDictionary* back = files()->createCCDictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    // The entries text, list and inner; only skipped is gone.
    EXPECT_EQ(back->count(), 3u);
    EXPECT_EQ(text(back, "text"), "<tag> & \"quotes\" \xE2\x82\xAC");
    EXPECT_EQ(back->objectForKey("skipped"), nullptr);
    CCArray* listBack = dynamic_cast<CCArray*>(back->objectForKey("list"));
    ASSERT_NE(listBack, nullptr);
    EXPECT_EQ(listBack->count(), 2u);
    EXPECT_EQ(text(dynamic_cast<CCDictionary*>(back->objectForKey("inner")), "n"), "7");
    back->release();
}

TEST_F(PlistTest, WriteReportsFailureAndHandlesOddDictionaries) {
    // A null dictionary writes an empty one.
    ASSERT_TRUE(files()->writeToFile(nullptr, dir.path() + "empty.plist"));
    CCDictionary* empty = files()->createCCDictionaryWithContentsOfFile(dir.path() + "empty.plist");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);
    empty->release();

    // Integer keys have no text: one entry under the empty key, the last one.
    CCDictionary* byNumber = CCDictionary::create();
    // Both entries are written with an empty key, so the file names the same key twice. On
    // reading, the later value replaces the earlier one, which leaves one entry holding "second".
    byNumber->setObject(CCString::create("first"), 1);
    byNumber->setObject(CCString::create("second"), 2);
    ASSERT_TRUE(files()->writeToFile(byNumber, dir.path() + "numbers.plist"));
    CCDictionary* numbers = files()->createCCDictionaryWithContentsOfFile(dir.path() + "numbers.plist");
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->count(), 1u);
    EXPECT_EQ(text(numbers, ""), "second");
    numbers->release();

    // Failures are reported, and a failed write leaves the old file intact.
    const std::string kept = dir.write("kept.plist", "old");
    dir.mkdir("locked");
    chmod((dir.path() + "locked").c_str(), 0555);
    // The permission bits do not stop root from writing, so the refusal can only be expected where
    // access() says that the folder is closed to this user.
    const bool canWriteLocked = access((dir.path() + "locked").c_str(), W_OK) == 0;  // root
    if (!canWriteLocked) {
        EXPECT_FALSE(files()->writeToFile(byNumber, dir.path() + "locked/x.plist"));
    }
    chmod((dir.path() + "locked").c_str(), 0755);
    // Missing folders are not created for the file. In the next call the trailing slash makes an
    // existing file stand where a folder would have to be, and that must fail without touching its
    // content.
    EXPECT_FALSE(files()->writeToFile(byNumber, dir.path() + "no/such/dir/x.plist"));
    EXPECT_FALSE(files()->writeToFile(byNumber, dir.path() + "kept.plist/"));
    EXPECT_EQ(files_test::readFile(kept), "old");

    // A dictionary that holds itself cannot be written, and must not recurse
    // for ever.
    CCDictionary* loop = CCDictionary::create();
    loop->setObject(loop, "self");
    EXPECT_FALSE(files()->writeToFile(loop, dir.path() + "loop.plist"));
    // A dictionary retains what it holds, so this one keeps itself alive even after the pool has
    // let go of it. Taking the entry out breaks the circle.
    loop->removeObjectForKey("self");
}

}  // namespace

// What a hand-written property list holds by mistake is said with the line of
// the element, naming the file (as resolved) and the key; the list is read on
// without it, as before. XML that does not parse gives no list and its line.
TEST_F(PlistTest, EachMistakeOfAPropertyListGetsALineWithItsPlace) {
    const auto list = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
               "\n</dict>\n</plist>\n";
    };
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "<key>a</key><dict>\n";
    for (int i = 0; i < 70; ++i) deep += "</dict>";
    struct Case {
        const char* what;
        std::string text;
        std::string line;  // after "Engine: CCFileUtils: PATH: "
        bool dictionary;   // a dictionary comes back
    };
    const Case cases[] = {
        {"cut short", list("<key>speed</key><real>1</real>").substr(0, 70),
         "the XML does not parse (line 4: XML_ERROR_PARSING_ELEMENT); not read", false},
        {"a tag closed by another", list("<key>speed</key><real>1</string>"),
         "the XML does not parse (line 4: XML_ERROR_MISMATCHED_ELEMENT); not read", false},
        {"an array where a dictionary is read",
         "<plist>\n<array><string>a</string></array>\n</plist>",
         "line 2: the property list holds <array>, not a <dict>; not read", false},
        {"a misspelt value", list("<key>count</key><integer>3</integer>\n<key>speed</key><flaot>3</flaot>"),
         "line 5: <flaot> is not a property-list value (dict, array, string, integer, real, true or false); "
         "the key \"speed\" is left out",
         true},
        {"a key without a value", list("<key>speed</key>\n<key>count</key><integer>3</integer>"),
         "line 4: the key \"speed\" has no value; left out", true},
        {"a value without a key", list("<key>count</key><integer>3</integer>\n<string>orphan</string>"),
         "line 5: <string> where a <key> belongs; left out", true},
        {"a whole number that is a word", list("<key>count</key><integer>three</integer>"),
         "line 4: <integer> \"three\" of the key \"count\" is not a whole number", true},
        {"a real with a comma", list("<key>scale</key>\n<real>1,5</real>"),
         "line 5: <real> \"1,5\" of the key \"scale\" is not a number", true},
        {"an array element misspelt", list("<key>list</key><array><string>a</string>\n<strin>b</strin></array>"),
         "line 5: <strin> is not a property-list value (dict, array, string, integer, real, true or false); "
         "the array element is left out",
         true},
        {"nested too deep", list(deep), "line 68: <dict> nests deeper than 64 levels; the key \"a\" is left out", true},
        {"a key given twice", list("<key>speed</key><real>1</real>\n<key>count</key><integer>3</integer>\n"
                                   "<key>speed</key><real>2</real>"),
         "line 6: the key \"speed\" is given again; the later value counts", true},
        {"a key given twice in an inner dictionary",
         list("<key>frames</key><dict><key>a</key><string>x</string>\n<key>a</key><string>y</string></dict>"),
         "line 5: the key \"a\" is given again; the later value counts", true},
        {"a key given twice, the later value left out",
         list("<key>speed</key><real>1</real>\n<key>speed</key><data>AA==</data>"),
         "line 5: the key \"speed\" is given again; the earlier value counts", true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files are named m0, m1 and so on by their place in the table, and m3 and m10 are
        // read again below. A new row belongs at the end, or those two names will mean other
        // cases. Separate files also matter because a mistake that has been logged for a file is
        // not logged again.
        const std::string name = "m" + std::to_string(row++) + ".plist";
        const std::string path = dir.write(name, c.text);
        testing::internal::CaptureStdout();
        CCDictionary* dict = files()->createCCDictionaryWithContentsOfFile(name);
        // The capture ends before the first check, since gtest prints its failures to the same
        // output and they would be swallowed.
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(dict != nullptr, c.dictionary);
        if (dict != nullptr) dict->release();
        const std::string line = "Engine: CCFileUtils: " + path + ": " + c.line + "\n";
        // Comparing the whole output also shows that each mistake gives exactly one line.
        EXPECT_EQ(log, line);
    }

    // A correct list says nothing, data and dates (which the engine has no use
    // for) included; read again, a faulty one says nothing new.
    dir.write("sample.plist", kSample);
    testing::internal::CaptureStdout();
    CCDictionary* sample = files()->createCCDictionaryWithContentsOfFile("sample.plist");
    // m3.plist holds the misspelt value and was read in the loop. The second read is silent but
    // still returns the rest of the list, here count with the value 3.
    CCDictionary* again = files()->createCCDictionaryWithContentsOfFile("m3.plist");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text(again, "count"), "3");
    sample->release();
    again->release();

    // Of a key given twice the later value counts, as it always has.
    testing::internal::CaptureStdout();
    // m10.plist gives speed as 1 and later as 2, with count in between. The result has two
    // entries, and speed is 2. The output is captured only to keep it out of the test's own.
    CCDictionary* twice = files()->createCCDictionaryWithContentsOfFile("m10.plist");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(text(twice, "speed"), "2");
    EXPECT_EQ(twice->count(), 2u);
    twice->release();
}
