// MediaBadInputTest.cpp: odd values and files handed to the settings store and
// the media readers by scripts and game updates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/CCFileUtils.h"
#include "support/user_default/CCUserDefault.h"

namespace {

class MediaBadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCUserDefault::purgeSharedUserDefault();
        std::remove(CCUserDefault::getStoreFilePath().c_str());
    }
    void TearDown() override {
        CCUserDefault::purgeSharedUserDefault();
        std::remove(CCUserDefault::getStoreFilePath().c_str());
        CCFileUtils::purgeFileUtils();
    }
};

TEST_F(MediaBadInputTest, SettingsKeepCarriageReturnsAcrossAReload) {
    // XML readers turn "\r\n" and a lone "\r" into "\n": a value (or key) with
    // one came back changed after the next start, and a key no longer matched.
    struct Case {
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"crlf", "line one\r\nline two\r\n"},
        {"lone", "a\rb"},
        {"only", "\r"},
        {"key\rwith\r\nreturns", "v"},
        {"mixed", "\n\r\n\r&#13;<\r>"},
    };
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    for (const Case& c : cases) defaults->setStringForKey(c.key.c_str(), c.value);
    defaults->flush();

    CCUserDefault::purgeSharedUserDefault();
    defaults = CCUserDefault::sharedUserDefault();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(c.key));
        EXPECT_EQ(defaults->getStringForKey(c.key.c_str(), "missing"), c.value);
    }
}

}  // namespace
