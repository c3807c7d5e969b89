// NodeApiBadInputTest.cpp: scripts that arrive by hot update hand the engine's
// nodes hostile arguments through the Lua bindings. Each call must end in an
// error or a refusal, never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "support/CapturedLog.h"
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

// A script may nest nodes one inside the next as deep as it likes. Every walk
// down a tree (drawing, enter, exit, cleanup, freeing) takes one more native
// call per level, so a chain of 30,000 ran past the stack and killed the
// game. A tree nests at most 10,000 levels (the scene is the first): an add
// that would go deeper is refused with a line, and a tree at the limit is
// drawn, entered, cleaned up and freed.
TEST_F(NodeApiBadInput, TreesNestAtMostTenThousandLevels) {
    // Each builds `top`, the top of a chain of nodes that `grow(node, n)`
    // makes up to n levels longer below node, giving its bottom.
    struct Case {
        const char* name;
        const char* build;
        int levels;  // the nodes the chain on the stage keeps, top to bottom
    };
    const char* const kChain =
        "function grow(from, n) local node = from "
        "  for i = 1, n do local c = CCNode:create() node:addChild(c) if c:getParent() ~= node then break end "
        "    node = c end "
        "  return node end "
        "function first(node) return tolua.cast(node:getChildren():objectAtIndex(0), 'CCNode') end ";
    const Case kCases[] = {
        {"grown on the stage", "top = CCNode:create() scene:addChild(top) grow(top, 30000)", 9999},
        {"grown off the stage, then added",
         "top = CCNode:create() grow(top, 30000) scene:addChild(top) "
         "assert(top:getParent() == nil, 'a chain of 10,000 went below the scene') "
         "first(top):removeFromParentAndCleanup(true) scene:addChild(top)",
         1},
        {"grown off the stage in two halves, then joined",
         "top = CCNode:create() local bottom = grow(top, 6000) local other = CCNode:create() grow(other, 6000) "
         "bottom:addChild(other) assert(other:getParent() == nil, 'joined') scene:addChild(top)",
         6001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        ASSERT_EQ(run(std::string(kChain) +
                      "scene = CCScene:create() local d = CCDirector:sharedDirector() "
                      "if d:getRunningScene() then d:replaceScene(scene) else d:runWithScene(scene) end " +
                      c.build),
                  "");
        frame(2);
        EXPECT_TRUE(log.has("would reach deeper than 10000 levels")) << log.text().substr(0, 400);
        EXPECT_EQ(run("local depth, node = 0, top while node:getChildrenCount() > 0 do "
                      "  node = first(node) depth = depth + 1 end "
                      "assert(depth + 1 == " + std::to_string(c.levels) + ", 'levels: ' .. (depth + 1)) "
                      "assert(top:isRunning() and node:isRunning(), 'not running')"),
                  "");
        frame();
        // Cleaned up and freed at once, with the whole chain.
        EXPECT_EQ(run("top:removeFromParentAndCleanup(true) top = nil scene = nil"), "");
        frame(2);
    }
    run("grow, first = nil, nil");
}

// A script may chain clipping nodes through their stencils, each the stencil
// of the one before, as long as it likes. The stencil's tree is drawn,
// entered, exited, cleaned up and freed by its clipping node as a child's is,
// so the chain nests at most as deep as a tree: the link that would go deeper
// is refused with a line, whichever end the chain grows from.
TEST_F(NodeApiBadInput, ClippingNodesChainedThroughTheirStencils) {
    struct Case {
        const char* name;
        const char* build;  // leaves the chain's first clipping node in `top`, under `scene`
    };
    const Case kCases[] = {
        {"each new one the stencil of the last, on the stage",
         "top = CCClippingNode:create() scene:addChild(top) local node = top "
         "for i = 1, 100000 do local c = CCClippingNode:create() node:setStencil(c) "
         "  if node:getStencil() ~= c then break end node = c end"},
        // Off the stage the first of the chain is its top: the chain is one
        // level too deep for a scene, and its first link is taken off.
        {"each new one made with the last as its stencil, then put on the stage",
         "local node = CCClippingNode:create() "
         "for i = 1, 100000 do local c = CCClippingNode:create(node) if c:getStencil() ~= node then break end "
         "  node = c end "
         "top = node:getStencil() node:setStencil(nil) scene:addChild(top)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        ASSERT_EQ(run(std::string("scene = CCScene:create() local d = CCDirector:sharedDirector() "
                                  "if d:getRunningScene() then d:replaceScene(scene) else d:runWithScene(scene) end ") +
                      c.build),
                  "");
        EXPECT_TRUE(log.has("deeper than 10000 levels")) << log.text().substr(0, 400);
        EXPECT_EQ(run("assert(top:getParent() == scene, 'the chain is not on the stage')"), "");
        frame(2);
        EXPECT_EQ(run("local depth, node = 0, top while node:getStencil() do node = node:getStencil() depth = depth + 1 "
                      "end assert(depth + 2 == 10000, 'levels: ' .. (depth + 2)) "
                      "assert(node:isRunning(), 'the last stencil is not running')"),
                  "");
        EXPECT_EQ(run("top:removeFromParentAndCleanup(true) top = nil scene = nil"), "");
        frame(2);
    }
}

// A transition draws its scenes without being their parent, and one made while
// a scene runs draws that scene. Taken as the stencil of a clipping node in
// such a scene, it drew the scene again inside the stencil, as deep as the
// stencil buffer let it, and the scene, the clipping node and the transition
// held each other for good. Such a stencil is refused with a line, as such a
// child is; the stencil in place stays.
TEST_F(NodeApiBadInput, ClippingNodeStencilThatDrawsItsScene) {
    struct Case {
        const char* name;
        const char* stencil;  // the clipping node `clip` hangs in `scene`, which runs
    };
    const Case kCases[] = {
        {"a transition from the running scene", "CCTransitionFade:create(1, CCScene:create())"},
        {"a transition to a scene that holds the clipping node, off the stage",
         "(function() held = CCScene:create() held:retain() clip:removeFromParentAndCleanup(false) "
         "held:addChild(clip) return CCTransitionCrossFade:create(1, held) end)()"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run("scene = CCScene:create() local d = CCDirector:sharedDirector() "
                      "if d:getRunningScene() then d:replaceScene(scene) else d:runWithScene(scene) end"),
                  "");
        frame(2);
        CapturedLog log;
        EXPECT_EQ(run(std::string("clip = CCClippingNode:create() scene:addChild(clip) "
                                  "local kept = CCDrawNode:create() clip:setStencil(kept) "
                                  "clip:setStencil(") +
                          c.stencil + ") assert(clip:getStencil() == kept, 'taken')"),
                  "");
        EXPECT_TRUE(log.has("the stencil is or holds a transition")) << log;
        frame(2);
        EXPECT_EQ(run("clip:removeFromParentAndCleanup(true) clip, scene = nil, nil "
                      "if held then held:release() held = nil end"),
                  "");
    }
}
