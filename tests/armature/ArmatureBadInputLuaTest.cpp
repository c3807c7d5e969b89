// ArmatureBadInputLuaTest.cpp: hostile calls from scripts to the armature
// bindings, through the real Lua host: the armature's and the data manager's
// own dictionaries changed by a script.
#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "support/LuaSceneFixture.h"

namespace {

// Bones root and arm; "move" loops over 10 frames.
const char* kHero = R"({
 "armature_data":[{"name":"hero","version":0.3,"bone_data":[
   {"name":"arm","parent":"root","x":5},{"name":"root","x":10,"y":20}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]}]}]
})";

}  // namespace

class ArmatureBadInputLua : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        m_dir = armature_test::makeTempDir("lua-bad-input");
        armature_test::writeText(m_dir, "hero.json", kHero);
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
        CCArmatureDataManager::purge();
    }

    void TearDown() override {
        LuaSceneTest::TearDown();
        CCArmatureDataManager::purge();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(ArmatureBadInputLua, ChangesToTheDictionariesAScriptIsGivenLeaveTheArmaturesAlone) {
    // What a script puts into or takes out of the dictionaries it reads the
    // bones and records from: a string where a bone or a record belongs, a
    // bone or a record dropped.
    EXPECT_EQ(run(R"(
local manager = CCArmatureDataManager:sharedArmatureDataManager()
manager:addArmatureFileInfo("hero.json")
local dt = 1 / 60

local armature = CCArmature:create("hero")
armature:getAnimation():setAnimationInternal(dt)
local bones = armature:getBoneDic()
bones:setObject(CCString:create("not a bone"), "root")
bones:setObject(CCString:create("not a bone"), "evil")
bones:removeObjectForKey("arm")
armature:getAnimation():play("move")
armature:update(dt)
assert(armature:getBoneDic():count() == 2, "the armature keeps its bones")
assert(tolua.type(armature:getBone("root")) == "CCBone", "root is a bone")
armature:getAnimation():setSpeedScale(2)
armature:removeBone(armature:getBone("arm"), true)
armature:update(dt)

manager:getArmatureDatas():setObject(CCString:create("not a record"), "hero")
manager:getAnimationDatas():setObject(CCString:create("not a record"), "hero")
manager:getTextureDatas():setObject(CCString:create("not a record"), "hero")
manager:getAnimationDatas():removeAllObjects()
local again = CCArmature:create("hero")
assert(again ~= nil, "the records are still there")
again:getAnimation():play("move")
again:update(dt)
)"),
              "");
}
