// FileConformanceTest.cpp: the answers the settings store and the file
// utilities give for well-formed calls of every kind: values read back as
// another type, odd keys and values kept through a save and reload, and the
// resolution order of names.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "support/user_default/CCUserDefault.h"

using files_test::TempDir;

namespace {

class UserDefaultConformance : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = CCUserDefault::sharedUserDefault();
        files_test::removeTree(CCUserDefault::getXMLFilePath());
    }
    void TearDown() override {
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeFileUtils();
    }
    void reload() {
        defaults->flush();
        CCUserDefault::purgeSharedUserDefault();
        defaults = CCUserDefault::sharedUserDefault();
    }

    // Opens the store again over a settings file of these bytes, which held
    // "kept": the store starts empty, and what is set then is saved and read
    // back.
    void reopenDamaged(const std::string& damaged) {
        CCUserDefault::purgeSharedUserDefault();
        const std::string path = CCUserDefault::getStoreFilePath();
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(damaged.data(), 1, damaged.size(), f);
        std::fclose(f);
        defaults = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(defaults->getIntegerForKey("kept", -1), -1);
        defaults->setIntegerForKey("fresh", 4);
        reload();
        EXPECT_EQ(defaults->getIntegerForKey("fresh"), 4);
    }

    CCUserDefault* defaults = nullptr;
};

// A value written as one type and read as every type, as the platform's
// number and string objects answer: strings parse a leading number, numbers
// print their plain text.
TEST_F(UserDefaultConformance, ValuesReadBackAsEveryType) {
    struct Case {
        const char* key;
        void (*write)(CCUserDefault*, const char*);
        bool asBool;
        int asInt;
        double asDouble;
        const char* asString;
    };
    const Case cases[] = {
        {"int7", [](CCUserDefault* d, const char* k) { d->setIntegerForKey(k, 7); }, true, 7, 7, "7"},
        {"intNeg", [](CCUserDefault* d, const char* k) { d->setIntegerForKey(k, -3); }, true, -3, -3, "-3"},
        {"int0", [](CCUserDefault* d, const char* k) { d->setIntegerForKey(k, 0); }, false, 0, 0, "0"},
        {"boolT", [](CCUserDefault* d, const char* k) { d->setBoolForKey(k, true); }, true, 1, 1, "1"},
        {"boolF", [](CCUserDefault* d, const char* k) { d->setBoolForKey(k, false); }, false, 0, 0, "0"},
        {"dbl", [](CCUserDefault* d, const char* k) { d->setDoubleForKey(k, 2.75); }, true, 2, 2.75, "2.75"},
        {"dblNeg", [](CCUserDefault* d, const char* k) { d->setDoubleForKey(k, -2.75); }, true, -2, -2.75, "-2.75"},
        {"flt", [](CCUserDefault* d, const char* k) { d->setFloatForKey(k, 0.5f); }, true, 0, 0.5, "0.5"},
        {"str12", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, "12abc"); }, true, 12, 12, "12abc"},
        {"strReal", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, " 3.5"); }, true, 3, 3.5, " 3.5"},
        {"strWord", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, "abc"); }, false, 0, 0, "abc"},
        {"strYes", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, "yes"); }, true, 0, 0, "yes"},
        {"strNo", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, "no"); }, false, 0, 0, "no"},
        {"strZeros", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, "-007"); }, true, -7, -7, "-007"},
        {"strHuge", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, "99999999999"); }, true, INT_MAX,
         99999999999.0, "99999999999"},
        {"strEmpty", [](CCUserDefault* d, const char* k) { d->setStringForKey(k, ""); }, false, 0, 0, ""},
    };
    for (const Case& c : cases) c.write(defaults, c.key);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.key << " pass " << pass);
            EXPECT_EQ(defaults->getBoolForKey(c.key, !c.asBool), c.asBool);
            EXPECT_EQ(defaults->getIntegerForKey(c.key, 99), c.asInt);
            EXPECT_EQ(defaults->getDoubleForKey(c.key, 99), c.asDouble);
            EXPECT_EQ(defaults->getFloatForKey(c.key, 99), static_cast<float>(c.asDouble));
            EXPECT_EQ(defaults->getStringForKey(c.key, "dflt"), c.asString);
        }
        reload();
    }
}

// A float kept by setFloatForKey reads as the text of that float, as the
// number objects of the settings store print it ("0.1", not the digits of the
// double the float widens to), and as that float widened to a double, before
// and after the store went through its file.
TEST_F(UserDefaultConformance, FloatsReadBackAsTheirOwnText) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.1f, "0.1"}, {0.3f, "0.3"}, {-2.7f, "-2.7"}, {1e-7f, "0.0000001"},
                 {3.4028235e38f, "340282350000000000000000000000000000000"}, {16777216.0f, "16777216"},
                 {1.0f / 3.0f, "0.33333334"}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        defaults->setFloatForKey(("f" + std::to_string(i)).c_str(), cases[i].value);
    }
    defaults->setDoubleForKey("d", static_cast<double>(0.1f));
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
            SCOPED_TRACE(testing::Message() << cases[i].text << " pass " << pass);
            const std::string key = "f" + std::to_string(i);
            EXPECT_EQ(defaults->getStringForKey(key.c_str()), cases[i].text);
            EXPECT_EQ(defaults->getFloatForKey(key.c_str()), cases[i].value);
            EXPECT_EQ(defaults->getDoubleForKey(key.c_str()), static_cast<double>(cases[i].value));
        }
        // A double keeps all its digits.
        EXPECT_EQ(defaults->getStringForKey("d"), "0.10000000149011612");
        EXPECT_EQ(defaults->getDoubleForKey("d"), static_cast<double>(0.1f));
        reload();
    }
}

// Keys and values a script may pass: empty, long, XML's own characters,
// white space at the ends, line breaks and bytes that are no UTF-8.
TEST_F(UserDefaultConformance, OddKeysAndValuesSurviveAReload) {
    const std::vector<std::string> texts = {
        "",
        "plain",
        std::string(20000, 'x'),
        "<a href=\"x\">&amp; 'y' </a>",
        "]]> <!-- -->",
        "  padded  ",
        "\t",
        "two\nlines\r\nand\rreturns",
        "\xff\xfe bytes \xc3\x28 no utf8",
        "caf\xc3\xa9 \xe2\x82\xac",
        "tab\tinside",
        "controls \x01\x02\x1b\x7f end",
        "&#13; &lt; written as text",
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        defaults->setStringForKey(("v" + std::to_string(i)).c_str(), texts[i]);
        if (!texts[i].empty()) defaults->setIntegerForKey(texts[i].c_str(), static_cast<int>(i) + 1);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " pass " << pass);
            EXPECT_EQ(defaults->getStringForKey(("v" + std::to_string(i)).c_str(), "dflt"), texts[i]);
            if (!texts[i].empty()) {
                EXPECT_EQ(defaults->getIntegerForKey(texts[i].c_str(), -1), static_cast<int>(i) + 1);
            }
        }
        reload();
    }
    defaults->setIntegerForKey("", 5);
    EXPECT_EQ(defaults->getIntegerForKey(""), 5);
    reload();
    EXPECT_EQ(defaults->getIntegerForKey(""), 5);
}

// A settings file damaged on disk (cut short, or not XML at all): the store
// starts empty, answers defaults and saves a whole file at the next flush.
TEST_F(UserDefaultConformance, DamagedSettingsFileGivesDefaultsAndIsRewritten) {
    const std::string path = CCUserDefault::getStoreFilePath();
    defaults->setIntegerForKey("kept", 3);
    reload();
    const std::string whole = files_test::readFile(path);
    ASSERT_NE(whole.find("kept"), std::string::npos);
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), std::string("\x00\x01garbage", 9)}) {
        ASSERT_NO_FATAL_FAILURE(reopenDamaged(damaged));
    }
}

// What a damaged settings file held is kept beside it, so that its values
// can still be recovered once the store has written a new file: the bytes
// exactly as they were, a newer damaged file replacing an older kept one. A
// whole file is never kept aside.
TEST_F(UserDefaultConformance, DamagedSettingsFileIsKeptAsideBeforeItIsReplaced) {
    const std::string path = CCUserDefault::getStoreFilePath();
    const std::string kept = path + ".damaged";
    files_test::removeTree(kept);
    defaults->setIntegerForKey("kept", 3);
    reload();
    const std::string whole = files_test::readFile(path);
    ASSERT_NE(whole.find("kept"), std::string::npos);
    EXPECT_FALSE(files_test::fileExists(kept));

    const std::string damagedFiles[] = {whole.substr(0, whole.size() / 2), std::string("\x00\x01garbage", 9),
                                        "<plist version=\"1.0\"><array/></plist>"};
    for (const std::string& damaged : damagedFiles) {
        SCOPED_TRACE("settings file: '" + damaged + "'");
        ASSERT_NO_FATAL_FAILURE(reopenDamaged(damaged));
        EXPECT_EQ(files_test::readFile(kept), damaged);
        EXPECT_NE(files_test::readFile(path).find("fresh"), std::string::npos);
    }
    files_test::removeTree(kept);
}

// A whole settings file that cannot be opened when the store first reads it
// (here: the process has used up its file descriptors) must not be replaced
// by the next save with only what was set since: it is kept aside too.
TEST_F(UserDefaultConformance, SettingsFileThatCannotBeOpenedIsKeptAside) {
    const std::string path = CCUserDefault::getStoreFilePath();
    const std::string kept = path + ".damaged";
    files_test::removeTree(kept);
    defaults->setIntegerForKey("level", 9);
    reload();
    const std::string whole = files_test::readFile(path);
    ASSERT_NE(whole.find("level"), std::string::npos);
    CCUserDefault::purgeSharedUserDefault();

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = before;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    defaults = CCUserDefault::sharedUserDefault();
    const int level = defaults->getIntegerForKey("level", -1);
    setrlimit(RLIMIT_NOFILE, &before);

    EXPECT_EQ(level, -1);
    defaults->setIntegerForKey("fresh", 1);
    reload();
    EXPECT_EQ(files_test::readFile(kept), whole);
    EXPECT_EQ(defaults->getIntegerForKey("fresh"), 1);
    files_test::removeTree(kept);
}

}  // namespace
