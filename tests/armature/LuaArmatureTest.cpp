// LuaArmatureTest.cpp: the armature bindings driven by tests/scripts/armature_test.lua,
// armature_speed_test.lua and armature_reinit_test.lua through the real Lua host,
// with exports written to a temporary folder.
#include <stdlib.h>

#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "support/LuaSceneFixture.h"

namespace {

const char* kHero = R"({
 "armature_data":[{"name":"hero","version":0.3,"bone_data":[
   {"name":"arm","parent":"root","x":5},{"name":"root","x":10,"y":20}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]},
   {"name":"once","dr":4,"to":0,"lp":false,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":4,"x":8,"dI":-1}]}]}]}]
})";

}  // namespace

class LuaArmatureTest : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        m_dir = armature_test::makeTempDir("lua-armature");
        armature_test::writeText(m_dir, "hero.json", kHero);
        armature_test::writeText(m_dir, "fader.json", armature_test::kFaderExport);
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
        CCArmatureDataManager::purge();
        lua_register(L, "frame", frameFromLua);
    }

    static int frameFromLua(lua_State*) {
        CCDirector::sharedDirector()->mainLoop();
        return 0;
    }

    void TearDown() override {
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
