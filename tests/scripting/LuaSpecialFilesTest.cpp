// LuaSpecialFilesTest.cpp: a FIFO, folder, device or socket where a script's
// resource should be is refused at once by every loader a script reaches, with
// the file utilities' log line; none of them waits on a FIFO.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/LuaTestFixture.h"
#include "support/SpecialFiles.h"

namespace {

struct Loader {
    const char* what;
    const char* file;  // the special file's name; KIND is replaced by the kind
    const char* code;  // true when refused; NAME is the name, PATH the full path, MODULE the
                       // name without ".lua"
};

// Each loader reads its own file: a refusal is logged with the path it read.
const Loader kLoaders[] = {
    {"sprite", "KIND.png", "return CCSprite:create(NAME) == nil"},
    {"texture", "KIND-tex.png", "return CCTextureCache:sharedTextureCache():addImage(NAME) == nil"},
    {"armature", "KIND.json", "CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo(NAME)\nreturn true"},
    {"tile map", "KIND.tmx", "return CCTMXTiledMap:create(NAME) == nil"},
    {"require", "KIND_module.lua", "return not pcall(require, MODULE)"},
    {"dofile", "KIND-do.lua",  // the error gives the script's place
     "local ok, message = pcall(function() dofile(PATH) end)\n"
     "return not ok and message:find(':%d+: cannot read ') ~= nil"},
    {"loadfile", "KIND-load.lua", "return loadfile(PATH) == nil"},
    {"sound effect", "KIND.wav", "SimpleAudioEngine:sharedEngine():preloadEffect(NAME)\nreturn true"},
};

std::string replaced(std::string text, const std::string& key, const std::string& value) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
    return text;
}

}  // namespace

class LuaSpecialFiles : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        setenv("ALSOFT_DRIVERS", "null", 0);
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/special-files";
        mkdir(dir.c_str(), 0700);
        CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    }
    void TearDown() override {
        CCFileUtils::sharedFileUtils()->removeSearchPath(dir.c_str());
        LuaHostTest::TearDown();
    }

    std::string dir;
};

TEST_F(LuaSpecialFiles, EveryLoaderRefusesAtOnceWithALogLine) {
    for (const SpecialFileKind& kind : specialFileKinds()) {
        SCOPED_TRACE(kind.name);
        for (const Loader& loader : kLoaders) {
            SCOPED_TRACE(loader.what);
            const std::string name = replaced(loader.file, "KIND", kind.name);
            const std::string path = dir + "/" + name;
            ASSERT_TRUE(makeSpecialFile(kind, path)) << path << ": " << std::strerror(errno);
            const std::string module = name.substr(0, name.rfind('.'));
            const std::string code = replaced(replaced(replaced(loader.code, "NAME", "'" + name + "'"), "PATH",
                                                       "'" + path + "'"),
                                              "MODULE", "'" + module + "'");
            FifoHangGuard guard({path});
            testing::internal::CaptureStdout();
            bool refused = false;
            if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
                refused = lua_toboolean(L, -1) != 0;
            } else {
                ADD_FAILURE() << lua_tostring(L, -1);
            }
            lua_pop(L, 1);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_FALSE(guard.released()) << "the loader waited on the FIFO";
            EXPECT_TRUE(refused);
            EXPECT_NE(log.find(specialFileRefusal(path, kind)), std::string::npos) << log;
        }
    }
}
