// NodeApiBadInputTest.cpp: scripts that arrive by hot update hand the engine's
// nodes hostile arguments through the Lua bindings. Each call must end in an
// error or a refusal, never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "support/LuaSceneFixture.h"

namespace {

using NodeApiBadInput = LuaSceneTest;

}  // namespace

// A toggle passes selection on to the item it shows. A script can make the
// toggle its own sub item, or two toggles each other's: the toggle never shows
// such an item, and selecting must not go round without end.
TEST_F(NodeApiBadInput, ToggleHoldingItselfOrItsHolder) {
    struct Case {
        const char* name;
        const char* build;  // leaves the toggles in `a` and `b`
    };
    const Case kCases[] = {
        {"itself, added", "b = nil a:addSubItem(a)"},
        {"itself, in an array",
         "b = nil local items = CCArray:create() items:addObject(CCMenuItemFont:create('y')) "
         "items:addObject(a) a:setSubItems(items)"},
        {"each other", "b = CCMenuItemToggle:create(a) a:addSubItem(b)"},
        {"each other, both shown",
         "b = CCMenuItemToggle:create(CCMenuItemFont:create('y')) a:addSubItem(b) a:setSelectedIndex(1) "
         "b:addSubItem(a) b:setSelectedIndex(1)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(std::string("a = CCMenuItemToggle:create(CCMenuItemFont:create('x')) ") + c.build), "");
        EXPECT_EQ(run("for _, t in ipairs({ a, b }) do "
                      "  for _ = 1, 3 do t:activate() t:selected() t:unselected() end "
                      "  t:setEnabled(false) t:setEnabled(true) "
                      "end "
                      "menu = CCMenu:create() menu:addChild(a) menu:visit()"),
                  "");
        // The script's cycles are its own to break.
        EXPECT_EQ(run("for _, t in ipairs({ a, b }) do t:setSubItems(nil) end "
                      "menu:removeAllChildrenWithCleanup(true) a, b, menu = nil, nil, nil"),
                  "");
    }
}
