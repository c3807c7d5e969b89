// GameLuaTest.cpp: the game's network and update services driven by Lua
// scripts in the real host: a script talks to a game-server peer, installs a
// verified update from an HTTP server and loads the replaced script, and
// feeds the services bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CCLuaEngine.h"
#include "GameServerPeer.h"
#include "HttpTestServer.h"
#include "ScriptTestHost.h"
#include "UpdateTestSupport.h"
#include "ZipWriter.h"
#include "base/CCAutoreleasePool.h"
#include "network/SocketConnection.h"
#include "platform/CCFileUtils.h"
#include "script/GameScriptRegistry.h"
#include "script_support/CCScriptSupport.h"
#include "support/LuaRun.h"
#include "update/PackageInstaller.h"
#include "update/VersionUpdate.h"

namespace {

// Bytes that do not compress, so a package is as large as its content.
std::string noise(size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string scriptsDir() { return testScriptsDir(GAME_LUA_SCRIPTS_DIR); }

class GameLuaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bypassProxies();
        CCLuaEngine* engine = CCLuaEngine::defaultEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        tolua_Game_open(L);
        registerScriptTestHost(L);
    }

    void SetUp() override {
        L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        CCPoolManager::sharedPoolManager()->push();
        ASSERT_FALSE(temp.path().empty());
        ASSERT_TRUE(makeDirs(temp.path() + "/update"));
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(scriptsDir().c_str());
        setScriptTestServers(&peer, &http);

        lua_newtable(L);
        setField("port", std::to_string(peer.port()), true);
        setField("base", "http://127.0.0.1:" + std::to_string(http.port()), false);
        setField("dir", temp.path() + "/", false);
        setField("updateDir", temp.path() + "/update/", false);
        lua_setglobal(L, "TEST");
    }

    void TearDown() override {
        // The connection's threads end here whatever the script left running.
        SocketConnection::getInstance()->dispose();
        setScriptTestServers(nullptr, nullptr);
        lua_pushnil(L);
        lua_setglobal(L, "TEST");
        collectLuaGarbage(L);
        CCPoolManager::sharedPoolManager()->pop();
        CCFileUtils::sharedFileUtils()->setSearchPaths(savedSearchPaths);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    void setField(const char* name, const std::string& value, bool number) {
        if (number) {
            lua_pushnumber(L, std::stod(value));
        } else {
            lua_pushlstring(L, value.data(), value.size());
        }
        lua_setfield(L, -2, name);
    }

    void setTestField(const char* name, const std::string& value) {
        lua_getglobal(L, "TEST");
        setField(name, value, false);
        lua_pop(L, 1);
    }

    // Runs a script of tests/scripts/game; "" when it ran to its end, else the
    // error with its traceback.
    std::string runScript(const std::string& name) { return runLuaFile(L, scriptsDir() + "/game/" + name); }

    // Builds a package, serves it at path and returns its digest.
    std::string servePackage(const std::string& path, const std::vector<ZipEntry>& entries) {
        const std::string file = temp.path() + "/built" + std::to_string(++packages) + ".zip";
        EXPECT_TRUE(writeZip(file, entries));
        http.setFile(path, readFile(file));
        return PackageInstaller::sha256OfFile(file);
    }

    lua_State* L = nullptr;
    TempFolder temp;
    GameServerPeer peer;
    HttpTestServer http;
    std::vector<std::string> savedSearchPaths;
    int packages = 0;
};

TEST_F(GameLuaTest, ServicesAreRegisteredForScripts) {
    EXPECT_EQ(runScript("registration_test.lua"), "");
}

// The game's class tables refuse a metatable that would make a chain circular,
// and a chain made circular behind that raises or finds nothing at every walk,
// with the JIT compiler on and off.
TEST_F(GameLuaTest, ClassChainsCannotBeMadeCircular) {
    EXPECT_EQ(runScript("class_chains_test.lua"), "");
}

TEST_F(GameLuaTest, ScriptTalksToTheGameServer) {
    EXPECT_EQ(runScript("network_test.lua"), "");
}

TEST_F(GameLuaTest, KeptResponseArrayFillsFrameByFrame) {
    EXPECT_EQ(runScript("kept_responses_test.lua"), "");
}

// The example the script notes give for the game server works as written.
TEST_F(GameLuaTest, DocumentedServerExampleWorks) {
    EXPECT_EQ(runScript("network_example_test.lua"), "");
}

TEST_F(GameLuaTest, ScriptInstallsAVerifiedUpdateAndLoadsIt) {
    const std::string updated = "return 'updated'\n";
    // Padding makes the package long enough to download in two parts.
    const std::string digest = servePackage(
        "/pkg.zip", {{"game/", ""},
                     {"game/update_target.lua", updated},
                     {"game/padding.bin", noise(4000)}});
    // A package with a right digest but a name that climbs out of the folder:
    // its good entries must not land either.
    const std::string evilDigest = servePackage(
        "/evil.zip", {{"game/", ""},
                      {"game/update_target.lua", "return 'evil'\n"},
                      {"../escape.lua", "return 'escaped'\n"}});
    http.setFile("/version.txt", "version=2\nsha256=" + digest + "\npackage=/pkg.zip\nevil=" +
                                     evilDigest + "\n");
    setTestField("download", temp.path() + "/download.zip");
    setTestField("evilDownload", temp.path() + "/evil.zip");

    EXPECT_EQ(runScript("update_test.lua"), "");

    // Nothing was written outside the update folder, and the update folder
    // holds the good package alone.
    const Tree tree = snapshot(temp.path() + "/update");
    EXPECT_EQ(tree.size(), 3u);
    ASSERT_EQ(tree.count("game/update_target.lua"), 1u);
    EXPECT_EQ(tree.at("game/update_target.lua"), updated);
    EXPECT_EQ(snapshot(temp.path()).count("escape.lua"), 0u);
}

TEST_F(GameLuaTest, BadScriptInputFailsCleanly) {
    EXPECT_EQ(runScript("bad_input_test.lua"), "");
}

}  // namespace
