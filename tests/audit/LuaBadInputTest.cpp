// LuaBadInputTest.cpp: scripts and resource files that arrive by hot update hand
// the engine hostile values (indices, sizes, dead and foreign objects, broken
// files, handlers that pull the ground from under their caller). Each case must
// end in an error or a refusal, never in a crash or a sanitizer report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CCLuaEngine.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "platform/CCAccelerometer.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "platform/EAGLView.h"
#include "script_support/CCScriptSupport.h"
#include "support/LuaSceneFixture.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void putBig32(std::string& out, unsigned long v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, data.size());
    const std::string body = type + data;
    out += body;
    putBig32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
}

// A PNG of 8-bit RGBA whose header claims width x height and whose image data is
// `rows` (filter byte and pixels per row), compressed.
std::string makePng(unsigned long width, unsigned long height, const std::string& rows) {
    std::string header;
    putBig32(header, width);
    putBig32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    uLongf size = compressBound(rows.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return png;
}

// An opaque red square.
std::string redPng(unsigned long side) {
    std::string row(1, '\0');
    for (unsigned long x = 0; x < side; ++x) row += std::string("\xff\x00\x00\xff", 4);
    std::string rows;
    for (unsigned long y = 0; y < side; ++y) rows += row;
    return makePng(side, side, rows);
}

// touch(id, x, y, phase): one touch of the view in view pixels, as the platform
// layer delivers it; phase is "begin", "move", "end" or "cancel".
int luaTouch(lua_State* L) {
    int id = static_cast<int>(luaL_checknumber(L, 1));
    float x = static_cast<float>(luaL_checknumber(L, 2));
    float y = static_cast<float>(luaL_checknumber(L, 3));
    const std::string phase = luaL_checkstring(L, 4);
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (phase == "begin") view->handleTouchesBegin(1, &id, &x, &y);
    else if (phase == "move") view->handleTouchesMove(1, &id, &x, &y);
    else if (phase == "end") view->handleTouchesEnd(1, &id, &x, &y);
    else view->handleTouchesCancel(1, &id, &x, &y);
    return 0;
}

// accelerate(x, y, z): one accelerometer reading, as the platform layer delivers it.
int luaAccelerate(lua_State* L) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->accelerometerDidAccelerate(
        luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3), 0);
    return 0;
}

}  // namespace

// The Lua host over a running director on a small headless view (textures need
// a GL context), with a temporary folder of broken resource files.
class LuaBadInput : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        lua_register(L, "touch", luaTouch);
        lua_register(L, "accelerate", luaAccelerate);

        char dir[] = "/tmp/lua-audit-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        tmp = dir;
        writeFile(tmp + "/corrupt.png", "\x89PNG\r\n\x1a\nthis is not an image");
        writeFile(tmp + "/empty.png", "");
        writeFile(tmp + "/good.png", redPng(4));
        const std::string good = redPng(16);
        writeFile(tmp + "/truncated.png", good.substr(0, good.size() - 30));
        // Dimensions far beyond the pixels that follow.
        writeFile(tmp + "/huge.png", makePng(60000, 60000, std::string(16, '\0')));
        writeFile(tmp + "/wide.png", makePng(2000000, 1, std::string(16, '\0')));
        writeFile(tmp + "/corrupt.plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key><array><string>x");
        writeFile(tmp + "/text.txt", "text");
        mkdir((tmp + "/folder.png").c_str(), 0700);
    }

    void TearDown() override {
        run("cases = nil");
        LuaSceneTest::TearDown();
        std::system(("rm -rf '" + tmp + "'").c_str());
    }

    // Loads a script of tests/scripts/audit that returns a table of cases
    // (name -> function(tmp)), kept as the global `cases`.
    std::string load(const std::string& script) {
        return run("cases = assert(dofile('" + scriptsDir() + "/audit/" + script + "'))");
    }

    // Calls cases[name](tmp), then, a frame apart, the function each call returns
    // (a case that needs the running director goes on across frames); "" or the
    // first error.
    std::string call(const std::string& name) {
        std::string error = run("pending = cases['" + name + "']('" + tmp + "')");
        for (int frame = 0; frame < 20 && error.empty(); ++frame) {
            // A script may have ended the director: frames go to the current one.
            director = CCDirector::sharedDirector();
            director->mainLoop();
            error = run("if type(pending) == 'function' then pending = pending() else pending = nil end");
            lua_getglobal(L, "pending");
            const bool more = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!more) break;
        }
        run("pending = nil");
        return error;
    }

    // The names of the loaded cases, sorted.
    std::vector<std::string> names() {
        run("local n = {} for k in pairs(cases) do n[#n + 1] = k end table.sort(n) names = table.concat(n, ' ')");
        lua_getglobal(L, "names");
        std::string all = lua_tostring(L, -1);
        lua_settop(L, 0);
        std::vector<std::string> out;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find(' ', start);
            if (end == std::string::npos) end = all.size();
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    // Every case of the script, a frame drawn after each.
    void runAll(const std::string& script) {
        ASSERT_EQ(load(script), "");
        for (const std::string& name : names()) {
            SCOPED_TRACE(name);
            std::fprintf(stderr, "case %s\n", name.c_str());
            EXPECT_EQ(call(name), "");
        }
    }

    std::string tmp;
};

TEST_F(LuaBadInput, Containers) { runAll("containers.lua"); }
TEST_F(LuaBadInput, Nodes) { runAll("nodes.lua"); }
TEST_F(LuaBadInput, Scenes) { runAll("scenes.lua"); }
TEST_F(LuaBadInput, SceneStackSequences) { runAll("scene_stack.lua"); }
TEST_F(LuaBadInput, Sprites) { runAll("sprites.lua"); }
TEST_F(LuaBadInput, Platform) { runAll("platform.lua"); }
TEST_F(LuaBadInput, Objects) { runAll("objects.lua"); }
TEST_F(LuaBadInput, EveryBoundFunction) { runAll("sweep.lua"); }
TEST_F(LuaBadInput, KnownFaults) { runAll("known_faults.lua"); }
