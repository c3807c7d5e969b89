// GuiScriptCases.h: widget cases run from scripts on a fresh stage. Each case's
// `make` chunk runs with `layer`, a UILayer on a fresh running scene, frames
// drain the autorelease pool (the widgets are then held by their owners alone),
// and its `use` chunk runs with the globals `make` left; both must end without
// a Lua error, and nothing may crash or upset the sanitizers.
#ifndef TESTS_EXTENSIONS_GUISCRIPTCASES_H
#define TESTS_EXTENSIONS_GUISCRIPTCASES_H

#include <gtest/gtest.h>

#include <string>

#include "gui/UIHelper.h"
#include "support/LuaSceneFixture.h"

namespace gui_test {

struct ScriptCase {
    const char* what;
    const char* make;
    const char* use;
};

// The globals the cases may leave are cleared after each test.
class GuiScriptCases : public LuaSceneTest {
protected:
    explicit GuiScriptCases(const char* globals) : m_clear(std::string(globals) + " = nil") {}

    void TearDown() override {
        run(m_clear + " layer = nil");
        UIHelper::purgeUIHelper();
        LuaSceneTest::TearDown();
    }

    void runCases(const ScriptCase* begin, const ScriptCase* end) {
        static const char* const kStage = R"(
            local scene = CCScene:create()
            layer = UILayer:create()
            scene:addChild(layer)
            local director = CCDirector:sharedDirector()
            if director:getRunningScene() ~= nil then director:replaceScene(scene) else director:runWithScene(scene) end
        )";
        for (const ScriptCase* c = begin; c != end; ++c) {
            SCOPED_TRACE(c->what);
            ASSERT_EQ(run(std::string(kStage) + c->make), "");
            frame(2);
            EXPECT_EQ(run(c->use), "");
            frame(2);
        }
    }

private:
    std::string m_clear;
};

}  // namespace gui_test

#endif  // TESTS_EXTENSIONS_GUISCRIPTCASES_H
