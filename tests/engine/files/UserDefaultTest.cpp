// UserDefaultTest.cpp: typed settings that persist, and the key-by-key move
// out of the legacy "UserDefault.xml".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "platform/CCFileUtils.h"
#include "support/PlistNumberCases.h"
#include "support/ccFileSystem.h"
#include "support/user_default/CCUserDefault.h"

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = CCUserDefault::sharedUserDefault();
        legacy = CCUserDefault::getXMLFilePath();
        files_test::removeTree(legacy);
    }
    void TearDown() override {
        files_test::removeTree(legacy);
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeFileUtils();
    }

    void writeLegacy(const std::string& xml) {
        ASSERT_TRUE(ccCreateDirectories(legacy.substr(0, legacy.rfind('/'))));
        FILE* f = std::fopen(legacy.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
    }

    CCUserDefault* defaults = nullptr;
    std::string legacy;
};

TEST_F(UserDefaultTest, PathsFollowTheXdgFolders) {
    EXPECT_EQ(legacy, std::string(std::getenv("XDG_CACHE_HOME")) + "/game-client/UserDefault.xml");
    EXPECT_EQ(CCUserDefault::getStoreFilePath(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/game-client/UserDefault.plist");
    EXPECT_EQ(CCUserDefault::sharedUserDefault(), defaults);
}

TEST_F(UserDefaultTest, TypedValuesPersistAcrossAReload) {
    EXPECT_EQ(defaults->getIntegerForKey("never"), 0);
    EXPECT_EQ(defaults->getIntegerForKey("never", 42), 42);
    EXPECT_EQ(defaults->getStringForKey("never", "dflt"), "dflt");
    EXPECT_FALSE(defaults->getBoolForKey("never"));

    defaults->setIntegerForKey("level", 7);
    defaults->setBoolForKey("sound", true);
    defaults->setFloatForKey("volume", 0.1f);
    defaults->setDoubleForKey("ratio", 1.0 / 3.0);
    defaults->setStringForKey("name", "h\xC3\xA9ros <&>");
    EXPECT_EQ(defaults->getIntegerForKey("level"), 7);
    defaults->flush();

    // A new singleton over a store read back from disk.
    CCUserDefault::purgeSharedUserDefault();
    defaults = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("level"), 7);
    EXPECT_TRUE(defaults->getBoolForKey("sound"));
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("volume"), 0.1f);
    EXPECT_DOUBLE_EQ(defaults->getDoubleForKey("ratio"), 1.0 / 3.0);
    EXPECT_EQ(defaults->getStringForKey("name"), "h\xC3\xA9ros <&>");

    // Reading a value as another type converts it.
    EXPECT_EQ(defaults->getStringForKey("level"), "7");
    EXPECT_EQ(defaults->getStringForKey("sound"), "1");
    EXPECT_EQ(defaults->getIntegerForKey("ratio"), 0);
    defaults->setStringForKey("text", "12abc");
    EXPECT_EQ(defaults->getIntegerForKey("text"), 12);
    EXPECT_TRUE(defaults->getBoolForKey("text"));
    defaults->setStringForKey("text", "no");
    EXPECT_FALSE(defaults->getBoolForKey("text", true));

    // Null keys are ignored, not dereferenced.
    defaults->setIntegerForKey(nullptr, 1);
    EXPECT_EQ(defaults->getIntegerForKey(nullptr, 9), 9);
}

// A real kept in the store reads back as the same number, and as text in its
// plain decimal form, before and after the store went through its file.
// A flush onto a full disk says so with the file, and the file keeps what the
// last flush saved (a file size limit stands in for the full disk; its signal
// is ignored so that the write fails instead).
TEST_F(UserDefaultTest, AFlushOntoAFullDiskIsSaidAndKeepsTheLastSave) {
    defaults->setIntegerForKey("level", 7);
    defaults->flush();
    const std::string path = CCUserDefault::getStoreFilePath();
    const std::string saved = files_test::readFile(path);
    ASSERT_NE(saved.find("level"), std::string::npos);

    defaults->setStringForKey("long", std::string(4096, 'x'));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = before;
    tiny.rlim_cur = saved.size() + 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    testing::internal::CaptureStdout();
    defaults->flush();
    const std::string log = testing::internal::GetCapturedStdout();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(log.find("could not save the user defaults to " + path), std::string::npos) << log;
    EXPECT_EQ(files_test::readFile(path), saved);
    defaults->flush();  // room again: the values still owed are saved now
    EXPECT_NE(files_test::readFile(path).find("long"), std::string::npos);
}

TEST_F(UserDefaultTest, RealsReadBackAsTheirPlainText) {
    const std::vector<plist_numbers::Case>& cases = plist_numbers::cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        defaults->setDoubleForKey(plist_numbers::keyOf(i).c_str(), cases[i].value);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const plist_numbers::Case& c = cases[i];
            SCOPED_TRACE(testing::Message() << c.element << " pass " << pass);
            const std::string key = plist_numbers::keyOf(i);
            // The store keeps doubles: an integer of more digits than a double
            // holds reads back as the double's digits.
            if (c.element.rfind("<real>", 0) == 0) {
                EXPECT_EQ(defaults->getStringForKey(key.c_str()), c.text);
            }
            EXPECT_EQ(defaults->getDoubleForKey(key.c_str()), c.value);
            if (c.isInt) {
                EXPECT_EQ(defaults->getIntegerForKey(key.c_str()), c.whole);
            }
        }
        defaults->flush();
        CCUserDefault::purgeSharedUserDefault();
        defaults = CCUserDefault::sharedUserDefault();
    }
}

TEST_F(UserDefaultTest, FlushesCutShortLeaveNoTemporaryFilesBehind) {
    defaults->setIntegerForKey("kept", 5);
    defaults->flush();
    CCUserDefault::purgeSharedUserDefault();

    // What a kill between a flush's temporary file and its rename leaves, an
    // hour ago; beside it a flush of another process still in progress, and
    // files that only look alike.
    const std::string store = CCUserDefault::getStoreFilePath();
    const std::string dir = store.substr(0, store.rfind('/') + 1);
    struct Case {
        std::string name;
        bool stale;
        bool removed;
    };
    const Case cases[] = {
        {"UserDefault.plist.tmp-a1B2c3", true, true},
        {"UserDefault.plist.tmp-zzzzzz", true, true},
        {"UserDefault.plist.tmp-new123", false, false},
        {"UserDefault.plist.tmp-toolong", true, false},
        {"Other.plist.tmp-a1B2c3", true, false},
    };
    for (const Case& c : cases) {
        FILE* f = std::fopen((dir + c.name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<?xml version=\"1.0\"?><plist><dict><key>kept</key><integer>1", f);
        std::fclose(f);
        if (c.stale) {
            const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir + c.name).c_str(), times, 0), 0);
        }
    }

    defaults = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("kept"), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(access((dir + c.name).c_str(), F_OK) != 0, c.removed);
        unlink((dir + c.name).c_str());
    }
}

TEST_F(UserDefaultTest, LegacyEntriesMoveOneKeyAtATime) {
    writeLegacy("<?xml version=\"1.0\"?><userDefaultRoot><a>5</a><b>true</b></userDefaultRoot>");

    EXPECT_EQ(defaults->getIntegerForKey("a"), 5);
    std::string left = files_test::readFile(legacy);
    EXPECT_EQ(left.find("<a>"), std::string::npos);
    EXPECT_NE(left.find("<b>true</b>"), std::string::npos);
    // Moved into the store, and flushed.
    EXPECT_NE(files_test::readFile(CCUserDefault::getStoreFilePath()).find("<key>a</key>"),
              std::string::npos);

    EXPECT_TRUE(defaults->getBoolForKey("b"));
    left = files_test::readFile(legacy);
    EXPECT_EQ(left.find("<b>"), std::string::npos);
    EXPECT_NE(left.find("userDefaultRoot"), std::string::npos);

    // The next lookup finds the root empty and deletes the file.
    EXPECT_EQ(defaults->getIntegerForKey("a"), 5);
    EXPECT_FALSE(files_test::fileExists(legacy));
}

TEST_F(UserDefaultTest, LegacyEdgeCases) {
    writeLegacy(
        "<root><cap>True</cap><blank/><s>old</s><f>2.5</f><keep>1</keep></root>");

    EXPECT_FALSE(defaults->getBoolForKey("cap", true));  // only "true" is true
    defaults->setIntegerForKey("blank", 3);
    EXPECT_EQ(defaults->getIntegerForKey("blank"), 3);  // textless entry removed
    defaults->setStringForKey("s", "new");
    EXPECT_EQ(defaults->getStringForKey("s"), "new");
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("f"), 2.5f);

    const std::string left = files_test::readFile(legacy);
    for (const char* gone : {"<cap>", "<blank", "<s>", "<f>"}) {
        EXPECT_EQ(left.find(gone), std::string::npos) << gone;
    }
    EXPECT_NE(left.find("<keep>1</keep>"), std::string::npos);
}

TEST_F(UserDefaultTest, CorruptLegacyFileIsIgnored) {
    const std::string kBad[] = {"", "not xml at all <<<", std::string("\x00\x01\x02", 3),
                                "<root><corrupt-a>5</corrupt-a"};
    defaults->setIntegerForKey("x", 11);
    for (const std::string& bad : kBad) {
        SCOPED_TRACE(bad);
        writeLegacy(bad);
        EXPECT_EQ(defaults->getIntegerForKey("x"), 11);
        EXPECT_EQ(defaults->getIntegerForKey("corrupt-a", -1), -1);
    }
}

// Two runs of the game share one settings file: each loaded it at its start,
// and each flush writes what that run holds. What the other run saved since
// must not be lost by it: a key this run set takes this run's value, every
// other key keeps what the file holds now.
TEST_F(UserDefaultTest, TwoRunsFlushingOneStoreKeepEachOthersValues) {
    defaults->setIntegerForKey("level", 1);
    defaults->setStringForKey("both", "before");
    defaults->flush();
    EXPECT_EQ(defaults->getIntegerForKey("level"), 1);

    // The other run: it read the same file, then changes it and flushes.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        defaults->setIntegerForKey("level", 2);
        defaults->setStringForKey("otherRun", "its own");
        defaults->setStringForKey("both", "other");
        defaults->flush();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // This run flushes after it.
    defaults->setStringForKey("thisRun", "mine");
    defaults->setStringForKey("both", "this");
    defaults->flush();

    CCUserDefault::purgeSharedUserDefault();
    defaults = CCUserDefault::sharedUserDefault();
    struct Case {
        const char* key;
        std::string want;
    };
    const Case cases[] = {
        {"otherRun", "its own"},  // set by the other run alone
        {"thisRun", "mine"},      // set by this run alone
        {"level", "2"},           // read here, changed there
        {"both", "this"},         // set by both: the later flush wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaults->getStringForKey(c.key, "<absent>"), c.want) << c.key;
    }
}

// Two runs flushing at the same moment, over and over: each flush reads the
// file, adds its own key and replaces the file. Every key saved must stay.
TEST_F(UserDefaultTest, TwoRunsFlushingAtOnceLoseNoKey) {
    defaults->setIntegerForKey("start", 1);
    defaults->flush();
    const int kRuns = 2;
    const int kFlushes = 150;
    auto keyOf = [](int run, int i) { return "run" + std::to_string(run) + "-" + std::to_string(i); };
    pid_t runs[kRuns];
    for (int run = 0; run < kRuns; ++run) {
        runs[run] = fork();
        ASSERT_GE(runs[run], 0);
        if (runs[run] == 0) {
            for (int i = 0; i < kFlushes; ++i) {
                defaults->setIntegerForKey(keyOf(run, i).c_str(), i);
                defaults->flush();
            }
            _exit(0);
        }
    }
    for (pid_t run : runs) {
        int status = -1;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CCUserDefault::purgeSharedUserDefault();
    defaults = CCUserDefault::sharedUserDefault();
    std::vector<std::string> lost;
    for (int run = 0; run < kRuns; ++run) {
        for (int i = 0; i < kFlushes; ++i) {
            if (defaults->getIntegerForKey(keyOf(run, i).c_str(), -1) != i) lost.push_back(keyOf(run, i));
        }
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " keys lost, the first " << lost.front();
    EXPECT_EQ(defaults->getIntegerForKey("start"), 1);
}

}  // namespace
