// LuaInitGuardTest.cpp: the init functions of every bound class called from a
// script on a running headless stage, with the JIT compiler on and off. They
// run again on built objects, which keep working through frames.
#include <filesystem>
#include <string>
#include <vector>

#include "armature/utils/CCArmatureDataManager.h"
#include "gui/UIHelper.h"
#include "support/LuaSceneFixture.h"
#include "textures/CCTextureCache.h"

class LuaInitGuard : public LuaStepScriptTest, public ::testing::WithParamInterface<const char*> {
protected:
    LuaInitGuard() : LuaStepScriptTest("init_guard_test.lua") {}

    void beforeSteps() override {
        m_dir = makeScriptFolder("lua-init");
        ASSERT_FALSE(m_dir.empty());
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
        CCArmatureDataManager::purge();
        if (std::string(GetParam()) == "off") {
            ASSERT_EQ(run("jit.off()"), "");
        }
    }

    void afterSteps() override {
        run("jit.on(); dir = nil");
        UIHelper::purgeUIHelper();
        CCArmatureDataManager::purge();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Runs the steps with two frames drawn after each.
    void steps(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            EXPECT_EQ(step(name), "") << name;
            frame(2);
        }
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

// Every init function reached by every class table, on objects of that class
// created, staged, running actions, batched and drawn: each gives its answer,
// and the objects are then coloured,
// labelled, drawn and removed.
TEST_P(LuaInitGuard, InitFunctionsRunAgainOnBuiltObjects) {
    steps({"prepare", "sweep", "use", "remove", "report"});
}

// An object made with new, new_local or a call of its class takes its init
// functions, again and again; a failed one leaves it new.
TEST_P(LuaInitGuard, ObjectsMadeWithNewTakeTheirInits) { steps({"fresh", "use", "remove", "report"}); }

// The handlers an init or an emptying runs on a built label or batch node
// may change it meanwhile (add sprites, run the init again, take it off the
// stage, empty the caches): the object stays whole and draws on.
TEST_P(LuaInitGuard, HandlersRunByAnInitMayChangeTheObject) {
    steps({"prepareReentry", "reentry", "use", "remove", "report"});
}

INSTANTIATE_TEST_SUITE_P(Jit, LuaInitGuard, ::testing::Values("on", "off"));
