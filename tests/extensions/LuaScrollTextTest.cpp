// LuaScrollTextTest.cpp: the scrolling containers and the text-field widget
// driven from a Lua script run by the real host, with frames stepped by the script.
#include "support/LuaSceneFixture.h"

#include "gui/UIHelper.h"
#include "platform/CCIMEDispatcher.h"

namespace {

int advance(lua_State* L) {
    CCDirector::sharedDirector()->getScheduler()->update(static_cast<float>(luaL_checknumber(L, 1)));
    return 0;
}

}  // namespace

class LuaScrollTextTest : public LuaSceneTest {
protected:
    void TearDown() override {
        run("advance = nil");
        UIHelper::purgeUIHelper();
        LuaSceneTest::TearDown();
    }
};

TEST_F(LuaScrollTextTest, ScrollingContainersAndTextFieldsFromLua) {
    lua_register(L, "advance", advance);
    EXPECT_EQ(runScript("scroll_text_test.lua"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}
