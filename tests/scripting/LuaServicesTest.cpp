// LuaServicesTest.cpp: the free functions, value records, settings store,
// notification centre and images as scripts reach them.
#include <cstdlib>
#include <string>

#include "support/ChildProcess.h"
#include "support/LuaTestFixture.h"
#include "support/user_default/CCUserDefault.h"

namespace {

std::string freshDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lua-services-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

using LuaServices = LuaHostTest;

TEST_F(LuaServices, GlobalFunctionsAndValueRecords) { EXPECT_EQ(runScript("globals_test.lua"), ""); }

TEST_F(LuaServices, SettingsNotificationsAndImages) {
    const std::string dir = freshDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(runScript("services_test.lua", dir), "");
    CCUserDefault::purgeSharedUserDefault();
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The child half: writes or reads settings as SETTINGS_PHASE says, in a Lua
// host of its own process.
TEST(DISABLED_LuaSettingsChild, Run) {
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    lua_State* L = engine->getLuaStack()->getLuaState();
    const std::string phase = std::getenv("SETTINGS_PHASE") != nullptr ? std::getenv("SETTINGS_PHASE") : "";
    const std::string write =
        "local ud = CCUserDefault:sharedUserDefault()\n"
        "ud:setIntegerForKey('level', 12)\n"
        "ud:setStringForKey('name', '\\228\\184\\173 player')\n"
        "ud:setBoolForKey('sound', true)\n"
        "ud:setDoubleForKey('best', 1234.5)\n"
        "ud:flush()\n";
    const std::string read =
        "local ud = CCUserDefault:sharedUserDefault()\n"
        "assert(ud:getIntegerForKey('level') == 12)\n"
        "assert(ud:getStringForKey('name') == '\\228\\184\\173 player')\n"
        "assert(ud:getBoolForKey('sound') == true)\n"
        "assert(ud:getDoubleForKey('best') == 1234.5)\n";
    ASSERT_TRUE(phase == "write" || phase == "read");
    EXPECT_EQ(runLuaChunk(L, phase == "write" ? write : read), "");
    CCUserDefault::purgeSharedUserDefault();
}

TEST_F(LuaServices, SettingsSurviveARestartOfTheHost) {
    const std::string dir = freshDir();
    ASSERT_FALSE(dir.empty());
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir, "XDG_CACHE_HOME=" + dir,
                                          "XDG_DATA_HOME=" + dir};
    std::vector<std::string> writeEnv = env;
    writeEnv.push_back("SETTINGS_PHASE=write");
    std::vector<std::string> readEnv = env;
    readEnv.push_back("SETTINGS_PHASE=read");
    ASSERT_EQ(runTestInChild("DISABLED_LuaSettingsChild.Run", writeEnv), 0);
    EXPECT_EQ(runTestInChild("DISABLED_LuaSettingsChild.Run", readEnv), 0);
    std::system(("rm -rf '" + dir + "'").c_str());
}
