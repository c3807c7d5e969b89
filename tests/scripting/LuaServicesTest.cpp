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

// CCLuaLog writes every byte of the script's text and a line end, as print
// does: a zero byte (binary data, a string cut from a buffer) cut the line
// there. A number is its text; nil is an empty line.
TEST_F(LuaServices, CCLuaLogWritesEveryByteOfItsText) {
    using namespace std::string_literals;
    struct Case {
        const char* call;
        std::string logged;
    };
    const Case cases[] = {
        {"CCLuaLog('a\\0b')", "a\0b\n"s},
        {"CCLuaLog('\\0after a leading zero')", "\0after a leading zero\n"s},
        {"CCLuaLog(string.rep('x', 100000) .. '\\0end')", std::string(100000, 'x') + "\0end\n"s},
        {"CCLuaLog('plain')", "plain\n"},
        {"CCLuaLog(42)", "42\n"},
        {"CCLuaLog(nil)", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        testing::internal::CaptureStdout();
        const int status = luaL_dostring(L, c.call);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << lua_tostring(L, -1);
        EXPECT_TRUE(out == c.logged) << out.size() << " bytes: " << testing::PrintToString(out.substr(0, 40));
    }
}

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
