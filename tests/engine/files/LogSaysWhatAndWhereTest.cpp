// LogSaysWhatAndWhereTest.cpp: what the engine tells the player reaches its log, and a
// line about a file it could not use names that file, so that a player's log file says
// what happened and which file to look at.
#include <gtest/gtest.h>

#include <string>

#include "FilesTestSupport.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/CapturedLog.h"
#include "support/ccFileSystem.h"
#include "support/user_default/CCUserDefault.h"

namespace {

class LogNamesTheFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (!legacy.empty()) files_test::removeTree(legacy);
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeFileUtils();
    }

    std::string legacy;
};

// The settings file of older versions is read on every getter until its keys
// have moved; a damaged one is left alone and said on each read.
TEST_F(LogNamesTheFile, DamagedLegacySettingsFile) {
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    legacy = CCUserDefault::getXMLFilePath();
    ASSERT_FALSE(legacy.empty());
    ASSERT_TRUE(ccCreateDirectories(legacy.substr(0, legacy.rfind('/'))));
    const std::string damaged[] = {"", "not xml at all", "<userDefaultRoot><a>1</a>"};
    for (const std::string& text : damaged) {
        SCOPED_TRACE("legacy file: '" + text + "'");
        ASSERT_TRUE(ccWriteFileAtomically(legacy, text.data(), text.size()));
        CapturedLog log;
        EXPECT_EQ(defaults->getIntegerForKey("a"), 0);
        EXPECT_TRUE(log.has("read root node error")) << log;
        EXPECT_TRUE(log.has(legacy)) << log;
    }
}

// An alert goes to the log whether or not a dialog can show it: the run's log file and
// an input file's expect lines see only what passes through the log.
TEST(AlertLog, AnAlertsTitleAndMessageAreLogged) {
    struct Case {
        const char* message;
        const char* title;
        const char* logged;
    };
    const Case cases[] = {
        {"the server is down", "Network", "Network: the server is down"},
        {"no title", nullptr, "no title"},
        {nullptr, "Restart needed", "Restart needed"},
        {"100% done", "%s %n", "%s %n: 100% done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        CapturedLog log;
        CCMessageBox(c.message, c.title);
        EXPECT_TRUE(log.has(c.logged)) << log;
    }
}

}  // namespace
