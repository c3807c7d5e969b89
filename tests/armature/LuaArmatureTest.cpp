// LuaArmatureTest.cpp: the armature bindings driven by tests/scripts/armature_test.lua,
// armature_speed_test.lua, armature_reinit_test.lua and armature_sweep_test.lua through the real Lua host,
// with exports written to a temporary folder.
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "support/LuaSceneFixture.h"

namespace {

// Each test runs one Lua script against armature exports in a temporary folder and passes when
// runScript returns an empty string. SetUp writes the common exports, puts the folder on the
// search path and purges the armature data manager, so nothing loaded by an earlier test is still
// there. The scripts advance the engine themselves through a global function, frame. TearDown
// purges again and restores the search paths, and the sweep test adds further files to the folder
// before its script starts.
const char* kHero = R"({
 "armature_data":[{"name":"hero","version":0.3,"bone_data":[
   {"name":"arm","parent":"root","x":5},{"name":"root","x":10,"y":20}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]},
   {"name":"once","dr":4,"to":0,"lp":false,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":4,"x":8,"dI":-1}]}]}]}]
})";

// "knight": body shows head.png (display 0), the armature hero (1) or fader (2);
// hand, its child, shows walker (0) or limb.png (1). "stand" shows hero and
// walker; "swap" goes through every display of both and hides the body.
const char* kKnight = R"({
 "armature_data":[{"name":"knight","version":0.3,"bone_data":[
   {"name":"body","display_data":[{"displayType":0,"name":"head.png"},{"displayType":1,"name":"hero"},
     {"displayType":1,"name":"fader"}]},
   {"name":"hand","parent":"body","x":4,"display_data":[{"displayType":1,"name":"walker"},
     {"displayType":0,"name":"limb.png"}]}]}],
 "animation_data":[{"name":"knight","mov_data":[
   {"name":"stand","dr":4,"to":0,"lp":true,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":1},{"fi":4,"dI":1}]},
     {"name":"hand","frame_data":[{"fi":0,"dI":0},{"fi":4,"dI":0}]}]},
   {"name":"swap","dr":6,"to":0,"lp":true,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":1},{"fi":4,"dI":2},{"fi":6,"dI":-1}]},
     {"name":"hand","frame_data":[{"fi":0,"dI":1},{"fi":3,"dI":0},{"fi":6,"dI":1}]}]}]}]
})";

// A file that can't be opened gives an empty string, which the sweep test checks for before
// copying it.
std::string readSample(const std::string& name) {
    std::ifstream in(std::string(SAMPLE_ARMATURE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class LuaArmatureTest : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on with a fixture that isn't ready.
        if (HasFatalFailure()) return;
        m_dir = armature_test::makeTempDir("lua-armature");
        armature_test::writeText(m_dir, "hero.json", kHero);
        armature_test::writeText(m_dir, "fader.json", armature_test::kFaderExport);
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        // Taken before the temporary folder is added, so that restoring the list also drops that
        // folder.
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
        CCArmatureDataManager::purge();
        lua_register(L, "frame", frameFromLua);
    }

    // One call from Lua runs one turn of the director's main loop; returning 0 means that the call
    // has no Lua results.
    static int frameFromLua(lua_State*) {
        CCDirector::sharedDirector()->mainLoop();
        return 0;
    }

    void TearDown() override {
        // Needs the Lua state, so it runs before the base class tears down.
        run("frame = nil");
        LuaSceneTest::TearDown();
        CCArmatureDataManager::purge();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(LuaArmatureTest, ScriptPlaysArmaturesAndSurvivesBadArguments) {
    EXPECT_EQ(runScript("armature_test.lua"), "");
}

TEST_F(LuaArmatureTest, SpeedsAndStepsNoClockCanCountLeaveTheArmaturePlaying) {
    EXPECT_EQ(runScript("armature_speed_test.lua"), "");
}

TEST_F(LuaArmatureTest, InitsRunAgainOnArmaturesOnAStageAndRefuseTheirOwnBonesAsHosts) {
    EXPECT_EQ(runScript("armature_reinit_test.lua"), "");
}

TEST_F(LuaArmatureTest, EveryArmatureFunctionTakesHostileSelvesAndArguments) {
    for (const char* name : {"walker.json", "walker.plist", "walker.png"}) {
        const std::string text = readSample(name);
        ASSERT_FALSE(text.empty()) << name;
        // Copied next to the other exports so the script finds them by bare name; the knight's
        // hand also shows the walker armature.
        armature_test::writeText(m_dir, name, text);
    }
    armature_test::writeText(m_dir, "knight.json", kKnight);
    const std::string error = runScript("armature_sweep_test.lua");
    EXPECT_EQ(error, "");
    if (!error.empty()) {
        // tostring turns even a nil CURRENT into text, so lua_tostring below has a string to
        // print.
        eval("return tostring(CURRENT)");
        ADD_FAILURE() << "while calling " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
}
