// LuaSceneStackTest.cpp: scripts whose scene and transition handlers, scheduled
// functions and action callbacks push, pop and replace scenes at random from
// fixed seeds, run by the real host with the compiler on and off; at every
// node's enter and exit a handler may also move the node or a node above it,
// or exit or enter it with CommonApi. The script checks every scene's events
// as they come and the stage after every frame (every node runs exactly from
// its enter to its exit, and only below running nodes under a scene the
// director shows; only such layers take input); every scene and layer the
// script made is gone once the stage settles on a plain scene, and once the
// director ends. Then the routes that once left a node running off the stage,
// and a seeded sweep of every transition with hostile arguments.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "effects/CCGrid.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "scheduler/CCScheduler.h"
#include "script/GameScriptRegistry.h"
#include "support/LuaSceneFixture.h"
#include "support/StageCheck.h"
#include "support/user_default/CCUserDefault.h"
#include "tolua_fix.h"

namespace {

// The layers registered for touches or keys that run nowhere the director
// shows, by count.
int strayInput(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(strayInputNodes().size()));
    return 1;
}

// Whether the node and every node above it run, up to a scene the director shows.
int runsOnStage(lua_State* L) {
    lua_pushboolean(L, runsUnder(static_cast<CCNode*>(tolua_tousertype(L, 1, nullptr)), shownScenes()));
    return 1;
}

// Whether the node hangs from a scene the director shows or holds.
int hangsFromStack(lua_State* L) {
    lua_pushboolean(L, hangsFromDirector(static_cast<CCNode*>(tolua_tousertype(L, 1, nullptr))));
    return 1;
}

// Whether the node's enter is under way and it neither runs nor exits: its
// children are entering.
int isEntering(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(tolua_tousertype(L, 1, nullptr));
    lua_pushboolean(L, node->isEntering() && !node->isRunning() && !node->isExiting());
    return 1;
}

class LuaSceneStack : public LuaSceneTest, public testing::WithParamInterface<std::tuple<unsigned, bool>> {
protected:
    static int stackDepth(lua_State* L) {
        lua_pushnumber(L, CCDirector::sharedDirector()->getSceneStackDepth());
        return 1;
    }

    // Whether the running scene is the top of the stack, whether touches flow,
    // whether the running scene is a transition, and then its duration.
    static int stageState(lua_State* L) {
        CCDirector* director = CCDirector::sharedDirector();
        CCScene* running = director->getRunningScene();
        lua_pushboolean(L, running == director->getTopScene());
        lua_pushboolean(L, director->getTouchDispatcher()->isDispatchEvents());
        lua_pushboolean(L, running != nullptr && running->isTransitionScene());
        CCTransitionScene* transition = dynamic_cast<CCTransitionScene*>(running);
        if (transition == nullptr) return 3;
        lua_pushnumber(L, transition->getDuration());
        return 4;
    }

    // Whether the running scene, a plain one, shows a grid.
    static int gridLeftOn(lua_State* L) {
        CCScene* running = CCDirector::sharedDirector()->getRunningScene();
        lua_pushboolean(L, running != nullptr && !running->isTransitionScene() && running->getGrid() != nullptr &&
                               running->getGrid()->isActive());
        return 1;
    }

    // One scheduler pass of a twentieth of a second, then the frame that
    // switches scenes (the director is paused, so its own pass does nothing).
    void step20th(int count, bool check) {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(0.05f);
            ASSERT_EQ(step("mark"), "");
            frame();
            if (check) {
                ASSERT_EQ(step("check", "after frame " + std::to_string(++m_frame)), "");
            }
        }
    }

    int m_frame = 0;
};

// Each block runs its seeds one after another, each to a plain scene that the
// stage settles on, and its last one to the director's end, after any frame.
const unsigned kSeedsPerBlock = 10;

TEST_P(LuaSceneStack, HandlersKeepTheStageConsistent) {
    const unsigned first = std::get<0>(GetParam()) * kSeedsPerBlock + 1;
    const bool compiled = std::get<1>(GetParam());
    lua_register(L, "stackDepth", stackDepth);
    lua_register(L, "stageState", stageState);
    lua_register(L, "gridLeftOn", gridLeftOn);
    lua_register(L, "strayInput", strayInput);
    lua_register(L, "runsOnStage", runsOnStage);
    lua_register(L, "hangsFromDirector", hangsFromStack);
    lua_register(L, "isEntering", isEntering);
    // The utility API, whose onEnter and onExit the script calls.
    tolua_Game_open(L);
    director->pause();
    ASSERT_EQ(loadSteps("scene_stack_test.lua"), "");
    for (unsigned seed = first; seed < first + kSeedsPerBlock; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ASSERT_EQ(run("steps.start(" + std::to_string(seed) + ", 30, " + (compiled ? "true" : "false") + ")"), "");
        const bool toTheEnd = seed + 1 == first + kSeedsPerBlock;
        const int frames = toTheEnd ? 1 + static_cast<int>(seed * 7919u % 50u) : 50;
        for (int i = 0; i < frames; ++i) {
            step20th(1, true);
            if (i % 3 == 0) {
                ASSERT_EQ(step("tick"), "");
            }
        }
        ASSERT_EQ(step("stop"), "");
        if (toTheEnd) {
            director->end();
            frame();
        } else {
            director->popToRootScene();
            step20th(16, true);
            director->replaceScene(CCScene::create());
            step20th(16, false);
        }
        ASSERT_EQ(step("gone"), "");
    }
    run("stackDepth = nil stageState = nil gridLeftOn = nil strayInput = nil runsOnStage = nil "
        "hangsFromDirector = nil isEntering = nil");
}

INSTANTIATE_TEST_SUITE_P(Seeds, LuaSceneStack, testing::Combine(testing::Range(0u, 6u), testing::Bool()));

// A redirect from a layer's enter handler, which runs before its scene's own
// (pushScene(S), then S's layer asks for X or pops S), and a layer's exit
// handler that adds a node to it: the scene enters before it is cleaned up,
// every node exits only after it entered, and the scene and its nodes go.
using LuaSceneRedirect = LuaSceneTest;

TEST_F(LuaSceneRedirect, ALayersEnterHandlerThatNavigatesAwayEntersTheSceneFirst) {
    ASSERT_EQ(run(R"(
        local d = CCDirector:sharedDirector()
        d:runWithScene(CCScene:create())
        function redirect(how)
          events, made = {}, {}
          local function follow(node, name, handler)
            made[#made + 1] = node
            node:registerScriptHandler(function(event)
              events[#events + 1] = name .. ":" .. event
              if handler then handler(event) end
            end)
          end
          local s, layer, x = CCScene:create(), CCLayer:create(), CCScene:create()
          s:addChild(layer)
          follow(s, "s", function(event)
            if event == "enter" then layer:runAction(CCRepeatForever:create(CCRotateBy:create(1, 10))) end
          end)
          follow(layer, "layer", function(event)
            if event == "enter" then
              if how == "replace" then d:replaceScene(x) else d:popScene() end
            elseif event == "exit" then
              local node = CCNode:create()
              follow(node, "node")
              layer:addChild(node)
            end
          end)
          d:pushScene(s)
        end
        function check()
          local left = 0
          for i = 1, #made do
            if pcall(made[i].getTag, made[i]) then left = left + 1 end
          end
          return table.concat(events, " ") .. " / left " .. left
        end
    )"),
              "");
    frame();
    for (const char* how : {"replace", "pop"}) {
        SCOPED_TRACE(how);
        ASSERT_EQ(run(std::string("redirect('") + how + "')"), "");
        frame(3);
        ASSERT_EQ(run("result = check()"), "");
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1),
                     "layer:enter s:enter s:exit layer:exit s:cleanup layer:cleanup node:cleanup / left 0");
        lua_pop(L, 1);
    }
    run("redirect = nil check = nil events = nil made = nil result = nil");
}

// A script's transitions end whatever it does with them: the first scene
// through a slide-in (its out scene never runs), a tile fade asked while a fade
// runs (a double tap), a negative duration, a transition the script cleans up
// while it runs; and one added under a scene it draws is refused with a line
// that names the script's place.
class LuaTransitionRules : public LuaSceneTest {
protected:
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(0.05f);
            frame();
        }
    }

    // Defines follow(node, name, handler), which records a node's events
    // ("name:event"; only the kinds in the table `only`, when it is set) in
    // `events` and passes them on to the handler.
    std::string followEvents() {
        return run(R"(
            director = CCDirector:sharedDirector()
            events = {}
            function follow(node, name, handler)
              node:registerScriptHandler(function(event)
                if only == nil or only[event] then events[#events + 1] = name .. ":" .. event end
                if handler then handler(event) end
              end)
              return node
            end
        )");
    }

    // The utility API and the event recorder, then the script given, with
    // the director paused.
    std::string startWith(const std::string& script) {
        tolua_Game_open(L);
        director->pause();
        const std::string error = followEvents();
        return error.empty() ? run(script) : error;
    }

    // As startWith; then `root`, which the script made, is shown for a frame
    // and replaced.
    std::string showRootThenReplace(const std::string& script) {
        std::string error = startWith(script + "\ndirector:runWithScene(root)");
        if (!error.empty()) return error;
        frames(1);
        error = run("director:replaceScene(CCScene:create())");
        frames(2);
        return error;
    }

    std::string recordedEvents() {
        run("result = table.concat(events, ' ')");
        lua_getglobal(L, "result");
        const char* text = lua_tostring(L, -1);
        std::string events = text != nullptr ? text : "";
        lua_pop(L, 1);
        run("director, events, follow, only, result = nil");
        return events;
    }

    void expectRunning(const char* scene) {
        EXPECT_EQ(run(std::string("assert(director:getRunningScene() == ") + scene + ", 'not on " + scene + "')"), "");
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents()) << scene;
    }
};

TEST_F(LuaTransitionRules, EveryTransitionEnds) {
    director->pause();
    ASSERT_EQ(run("director = CCDirector:sharedDirector()\n"
                  "function sceneWithLayer() local s, l = CCScene:create(), CCLayer:create() s:addChild(l) return s, l end\n"
                  "first = sceneWithLayer()\n"
                  "director:runWithScene(CCTransitionSlideInL:create(0.3, first))"),
              "");
    frames(12);
    expectRunning("first");
    ASSERT_EQ(run("director:replaceScene(CCTransitionFade:create(0.15, CCScene:create()))"), "");
    frames(3);
    ASSERT_EQ(run("second = sceneWithLayer() director:replaceScene(CCTransitionFadeTR:create(0.3, second))"), "");
    frames(12);
    expectRunning("second");
    ASSERT_EQ(run("third = sceneWithLayer() director:replaceScene(CCTransitionSlideInR:create(-1, third))"), "");
    frames(6);
    expectRunning("third");
    ASSERT_EQ(run("fourth, fourthLayer = sceneWithLayer()\n"
                  "cleaned = CCTransitionTurnOffTiles:create(0.3, fourth)\n"
                  "director:replaceScene(cleaned)"),
              "");
    frames(2);
    ASSERT_EQ(run("assert(director:getRunningScene() == cleaned) cleaned:cleanup()"), "");
    frames(3);
    expectRunning("fourth");
    testing::internal::CaptureStdout();
    const std::string result = run("drawn = CCTransitionSlideInL:create(0.3, CCScene:create())\n"
                                   "fourthLayer:addChild(drawn)\n"
                                   "assert(drawn:getParent() == nil)");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, "");
    EXPECT_NE(log.find("CCNode::addChild: the child is a transition whose scenes the director shows or holds on its "
                       "scene stack, or hold the parent (called at "),
              std::string::npos)
        << log;
    frames(2);
    run("director, sceneWithLayer, first, second, third, fourth, fourthLayer, cleaned, drawn = nil");
}

// A script's transition off the director's stage is a plain node: made in the
// start script before the first scene and added to a layer; kept after the
// scene it was made from left and added to a layer later; entered with
// CommonApi:onEnter, then a plain scene change, then its own scene pushed and
// popped. Touches stay on and its scene enters once, when the director shows
// it. A running transition exited with CommonApi:onExit hands the stage to its
// scene; a running scene so exited is not exited again when it is replaced.
class LuaPlainTransition : public LuaTransitionRules, public testing::WithParamInterface<const char*> {
protected:
    // As startWith, with `kind` the transition's class.
    std::string startWithKind(const std::string& script) {
        return startWith(std::string("kind = ") + GetParam() + "\n" + script);
    }
};

TEST_P(LuaPlainTransition, LeavesTouchesToTheDirectorsStage) {
    tolua_Game_open(L);
    director->pause();
    ASSERT_EQ(run(std::string("kind = ") + GetParam() + R"(
        director = CCDirector:sharedDirector()
        events = {}
        function follow(node, name)
          node:registerScriptHandler(function(event)
            events[name] = (events[name] and events[name] .. " " or "") .. event
          end)
          return node
        end
        function sceneWithLayer(name)
          local s, l = follow(CCScene:create(), name), CCLayer:create()
          s:addChild(l)
          return s, l
        end
        early = kind:create(0.2, (sceneWithLayer("earlyIn")))
        early:retain()
        root, rootLayer = sceneWithLayer("root")
        director:runWithScene(root)
    )"),
              "");
    frames(1);
    ASSERT_EQ(run("rootLayer:addChild(early) assert(early:getParent() == rootLayer)"), "");
    frames(8);
    expectRunning("root");
    ASSERT_EQ(run("assert(events.earlyIn == nil, events.earlyIn)\n"
                  "keptIn = sceneWithLayer('keptIn')\n"
                  "kept = kind:create(0.2, keptIn)\n"
                  "kept:retain()\n"
                  "nextScene, nextLayer = sceneWithLayer('next')\n"
                  "director:replaceScene(nextScene)"),
              "");
    frames(2);
    ASSERT_EQ(run("nextLayer:addChild(kept) assert(kept:getParent() == nextLayer)"), "");
    frames(8);
    expectRunning("nextScene");
    ASSERT_EQ(run("kept:removeFromParentAndCleanup(false) CommonApi:onEnter(kept) assert(kept:isRunning())"), "");
    frames(8);
    expectRunning("nextScene");
    ASSERT_EQ(run("after = sceneWithLayer('after') director:replaceScene(after)"), "");
    frames(2);
    expectRunning("after");
    ASSERT_EQ(run("director:pushScene(keptIn)"), "");
    frames(2);
    expectRunning("keptIn");
    ASSERT_EQ(run("director:popScene()"), "");
    frames(2);
    expectRunning("after");
    ASSERT_EQ(run("assert(events.keptIn == 'enter exit cleanup', events.keptIn)\n"
                  "CommonApi:onExit(kept)\n"
                  "CommonApi:onExit(after)"),
              "");
    frames(1);
    ASSERT_EQ(run("director:replaceScene(kind:create(0.5, (sceneWithLayer('last'))))"), "");
    frames(2);
    ASSERT_EQ(run("assert(events.after == 'enter exit enter exit cleanup', events.after)\n"
                  "CommonApi:onExit(director:getRunningScene())"),
              "");
    frames(2);
    ASSERT_EQ(run("assert(events.last == 'enter exit enter', events.last)"), "");
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    run("early:release() kept:release()\n"
        "kind, director, events, follow, sceneWithLayer, early, root, rootLayer, keptIn, kept = nil\n"
        "nextScene, nextLayer, after = nil");
}

// A running transition exited with CommonApi:onExit whose out scene's exit
// handler replaces it: the transition is cleaned up once its whole exit is
// over (the scenes it draws exit with it), not in the middle of it.
TEST_P(LuaPlainTransition, ExitedByAScriptIsCleanedUpAfterItsWholeExit) {
    ASSERT_EQ(startWithKind(R"(
        only = {exit = true, cleanup = true}
        root = follow(CCScene:create(), "root", function(event)
          if event == "exit" then director:replaceScene(CCScene:create()) end
        end)
        director:runWithScene(root)
    )"),
              "");
    frames(1);
    ASSERT_EQ(run("t = follow(kind:create(0.5, follow(CCScene:create(), 'in')), 't') director:replaceScene(t)"), "");
    frames(2);
    ASSERT_EQ(run("assert(director:getRunningScene() == t) CommonApi:onExit(t)"), "");
    frames(2);
    EXPECT_EQ(recordedEvents(), "t:exit root:exit in:exit t:cleanup root:cleanup in:cleanup");
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    run("kind, root, t = nil");
}

// A transition exited with CommonApi:onExit from its own enter handler, as it
// takes the stage from the running scene: that scene, replaced, exits with it
// and is cleaned up, its layer's paused actions with it.
TEST_P(LuaPlainTransition, ExitedByAScriptAsItEntersCleansUpTheSceneItReplaced) {
    ASSERT_EQ(startWithKind(R"(
        only = {exit = true, cleanup = true}
        root, rootLayer = follow(CCScene:create(), "root"), CCLayer:create()
        root:addChild(rootLayer)
        rootLayer:runAction(CCRepeatForever:create(CCRotateBy:create(1, 10)))
        director:runWithScene(root)
    )"),
              "");
    frames(1);
    ASSERT_EQ(run(R"(
        t = follow(kind:create(0.2, follow(CCScene:create(), "in")), "t", function(event)
          if event == "enter" then CommonApi:onExit(t) end
        end)
        director:replaceScene(t)
        root = nil
    )"),
              "");
    frames(8);
    EXPECT_EQ(run("assert(not pcall(rootLayer.getTag, rootLayer), 'the layer of the replaced scene is left')"), "");
    EXPECT_EQ(recordedEvents(), "t:exit root:exit t:cleanup root:cleanup");
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    run("kind, t, rootLayer = nil");
}

// CommonApi:onEnter of a scene in the middle of its exit (from its own exit
// handler, or a layer's) is refused: its layers, which have not exited yet,
// would enter a second time and run off the stage; a scene that left the
// stack for good is not entered again either.
TEST_F(LuaTransitionRules, ASceneIsNotEnteredByAScriptWhileItExits) {
    ASSERT_EQ(showRootThenReplace(R"(
        root = follow(CCScene:create(), "root", function(event)
          if event == "exit" then CommonApi:onEnter(root) end
        end)
        a = follow(CCLayer:create(), "a", function(event)
          if event == "exit" then CommonApi:onEnter(root) end
        end)
        b = follow(CCLayer:create(), "b")
        root:retain()
        root:addChild(a)
        root:addChild(b)
    )"),
              "");
    ASSERT_EQ(run("CommonApi:onEnter(root)"), "");
    EXPECT_EQ(recordedEvents(), "a:enter b:enter root:enter root:exit a:exit b:exit root:cleanup a:cleanup b:cleanup");
    run("root:release() root, a, b = nil");
}

// CommonApi:onEnter of a scene from the enter handler of a node below its
// layer, which enters first: the scene's enter is under way, and its nodes
// would enter a second time.
TEST_F(LuaTransitionRules, ASceneIsNotEnteredByAScriptWhileItEnters) {
    ASSERT_EQ(showRootThenReplace(R"(
        root, layer = follow(CCScene:create(), "root"), follow(CCLayer:create(), "layer")
        node = follow(CCNode:create(), "node", function(event)
          if event == "enter" then CommonApi:onEnter(root) end
        end)
        root:addChild(layer)
        layer:addChild(node)
    )"),
              "");
    EXPECT_EQ(recordedEvents(),
              "node:enter layer:enter root:enter root:exit layer:exit node:exit root:cleanup layer:cleanup node:cleanup");
    run("root, layer, node = nil");
}

// A node runs exactly while it is on the stage, whatever a handler does in the
// middle of its enter or exit. A popup layer C (swallowing touches, taking
// keys) is added to the running scene's layer; its child D enters first, and
// D's enter handler takes C off the stage before C finished entering: C exits
// as soon as its enter is over, then is cleaned up if the removal asked; put
// back on the stage meanwhile, it finishes its enter there. A handler asks
// CommonApi:onEnter for a node whose exit is under way, which is refused. A
// node N (with children K1 and K2) is taken off with its cleanup by K1's exit
// handler, or put back on the stage by it. Then the scene is replaced, and a
// touch through the view reaches the new scene's layer and nothing else.
struct StageRoute {
    const char* name;
    const char* script;    // makes the nodes and runs the route
    const char* expected;  // the events of the route
    const char* running;   // the nodes of the route that run afterwards
    const char* refusedBy; // the call refused with its line (CommonApi.onEnter...), or null
};

const StageRoute kStageRoutes[] = {
    {"a popup removed by its content as it appears", "popup(function() C:removeFromParentAndCleanup(true) end)",
     "D:enter C:enter C:exit D:exit C:cleanup D:cleanup", "", nullptr},
    {"a popup taken off, kept, by its content as it appears",
     "popup(function() C:retain() kept = C C:removeFromParentAndCleanup(false) end)", "D:enter C:enter C:exit D:exit",
     "", nullptr},
    {"the popup's parent layer removed by its content as it appears",
     "popup(function() base:removeFromParentAndCleanup(true) end)",
     "D:enter base:exit base:cleanup C:enter C:exit D:exit C:cleanup D:cleanup", "", nullptr},
    {"the running scene exited by CommonApi:onExit from the popup's content as it appears",
     "popup(function() CommonApi:onExit(root) end)", "D:enter root:exit base:exit C:enter C:exit D:exit", "", nullptr},
    {"a popup moved by its content as it appears to another layer on the stage",
     "popup(function() C:removeFromParentAndCleanup(true) side:addChild(C) end)", "D:enter C:enter", "C D", nullptr},
    {"CommonApi:onEnter from a child's exit handler",
     "exiting(true, 'K') N:removeFromParentAndCleanup(true)", "N:exit K:exit N:cleanup K:cleanup", "", "CommonApi.onEnter"},
    {"CommonApi:onEnter from the exit handler of a node without children",
     "exiting(false, 'N') N:removeFromParentAndCleanup(true)", "N:exit N:cleanup", "", "CommonApi.onEnter"},
    {"CommonApi:onEnter from a child's exit handler as the scene is replaced",
     "exiting(true, 'K') director:replaceScene(CCScene:create())",
     "root:exit base:exit N:exit K:exit root:cleanup base:cleanup N:cleanup K:cleanup", "", "CommonApi.onEnter"},
    // Refused before too: the child still ran.
    {"CommonApi:onEnter from the exit handler of a node with children",
     "exiting(true, 'N') N:removeFromParentAndCleanup(true)", "N:exit K:exit N:cleanup K:cleanup", "", "CommonApi.onEnter"},
    {"a node taken off with its cleanup by its child's exit handler as the scene is replaced",
     "family(function() N:removeFromParentAndCleanup(true) end) director:replaceScene(CCScene:create())",
     "root:exit base:exit N:exit K1:exit K2:exit N:cleanup K1:cleanup K2:cleanup root:cleanup base:cleanup", "",
     nullptr},
    {"a node exited by CommonApi put back on the stage by its child's exit handler",
     "family(function() N:removeFromParentAndCleanup(true) base:addChild(N) end) CommonApi:onExit(N)",
     "N:exit K1:exit K1:enter N:enter", "N K1 K2", nullptr},
    {"a node a script entered off the stage, then put on the stage",
     "N = follow(CCLayer:create(), 'N') CommonApi:onEnter(N) base:addChild(N)", "N:enter", "N", nullptr},
    // A GUI layer's own onEnter and onExit, which scripts can call, keep the same rules.
    {"UILayer:onEnter from its own exit handler",
     "exiting(true, 'N', 'ui') N:removeFromParentAndCleanup(true)", "N:exit K:exit N:cleanup K:cleanup", "",
     "UILayer:onEnter"},
    {"UILayer:onEnter from a child's exit handler as the scene is replaced",
     "exiting(true, 'K', 'ui') director:replaceScene(CCScene:create())",
     "root:exit base:exit N:exit K:exit root:cleanup base:cleanup N:cleanup K:cleanup", "", "UILayer:onEnter"},
    {"UILayer:onEnter of a running layer", "N = follow(UILayer:create(), 'N') base:addChild(N) N:onEnter()",
     "N:enter", "N", nullptr},
    {"UILayer:onExit of a layer that does not run, then on the stage",
     "N = follow(UILayer:create(), 'N') N:onExit() base:addChild(N)", "N:enter", "N", nullptr},
};

using LuaNodeStage = LuaTransitionRules;

TEST_F(LuaNodeStage, ANodeTakenOffAsItEntersOrEnteredAsItExitsLeavesTheStageAndItsInput) {
    lua_register(L, "strayInput", strayInput);
    ASSERT_EQ(startWith(R"(
        touched = {}
        function touchedBy(name)
          return function(phase) touched[#touched + 1] = name .. " " .. phase return true end
        end
        -- A fresh running scene with two layers; the events start afresh.
        function stage()
          root, base, side = follow(CCScene:create(), "root"), follow(CCLayer:create(), "base"), CCLayer:create()
          root:addChild(base)
          root:addChild(side)
          if director:getRunningScene() == nil then director:runWithScene(root) else director:replaceScene(root) end
        end
        -- A layer that swallows touches and takes keys.
        function inputLayer(name)
          local layer = follow(CCLayer:create(), name)
          layer:registerScriptTouchHandler(touchedBy(name), false, -10, true)
          layer:setTouchEnabled(true)
          layer:setKeypadEnabled(true)
          return layer
        end
        -- The popup and its content, whose enter handler runs `take`.
        function popup(take)
          C = inputLayer("C")
          D = follow(CCNode:create(), "D", function(event) if event == "enter" then take() end end)
          C:addChild(D)
          base:addChild(C)
        end
        -- N (with a child K, or none) whose node `asking` asks
        -- CommonApi:onEnter(N) from its exit handler (a UILayer's own
        -- N:onEnter() when how is 'ui').
        function exiting(withChild, asking, how)
          N = how == "ui" and follow(UILayer:create(), "N") or inputLayer("N")
          if withChild then K = follow(CCNode:create(), "K") N:addChild(K) end
          local node = asking == "K" and K or N
          node:registerScriptHandler(function(event)
            events[#events + 1] = asking .. ":" .. event
            if event == "exit" then
              if how == "ui" then N:onEnter() else CommonApi:onEnter(N) end
            end
          end)
          base:addChild(N)
          events = {}
        end
        -- N with children K1, whose exit handler runs `onExit`, and K2.
        function family(onExit)
          N = inputLayer("N")
          K1 = follow(CCNode:create(), "K1", function(event) if event == "exit" then onExit() end end)
          K2 = follow(CCNode:create(), "K2")
          N:addChild(K1)
          N:addChild(K2)
          base:addChild(N)
          events = {}
        end
        -- Whether a node the route touched still runs (a freed one does not).
        function runs(node)
          local ok, running = pcall(function() return node:isRunning() end)
          return ok and running
        end
        function runningOnes()
          local names = {}
          for _, name in ipairs({"C", "D", "N", "K", "K1", "K2"}) do
            if runs(_G[name]) then names[#names + 1] = name end
          end
          return table.concat(names, " ")
        end
    )"),
              "");
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    for (const StageRoute& route : kStageRoutes) {
        SCOPED_TRACE(route.name);
        ASSERT_EQ(run("touched, C, D, N, K, K1, K2 = {} stage()"), "");
        frames(1);
        ASSERT_EQ(run("events = {}"), "");
        testing::internal::CaptureStdout();
        const std::string error = run(route.script);
        frames(1);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(error, "");
        EXPECT_EQ(run("result = table.concat(events, ' ')"), "");
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), route.expected);
        lua_pop(L, 1);
        EXPECT_EQ(run("result = runningOnes()"), "");
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), route.running);
        lua_pop(L, 1);
        const std::string refusal = std::string(route.refusedBy != nullptr ? route.refusedBy : "CommonApi.onEnter") +
                                    ": the node, or a node above it, is entering or exiting";
        const bool refused =
            log.find(refusal) != std::string::npos && log.find("not entered (called at ") != std::string::npos;
        EXPECT_EQ(refused, route.refusedBy != nullptr) << log;
        EXPECT_EQ(run("assert(strayInput() == 0, strayInput() .. ' layers take input off the stage')"), "");
        // The stage moves on; only the new scene's layer takes touches.
        ASSERT_EQ(run("after = CCScene:create()\n"
                      "local layer = CCLayer:create()\n"
                      "layer:registerScriptTouchHandler(touchedBy('after'), false, 0, true)\n"
                      "layer:setTouchEnabled(true)\n"
                      "after:addChild(layer)\n"
                      "director:replaceScene(after)\n"
                      "if kept then kept:release() kept = nil end"),
                  "");
        frames(2);
        EXPECT_EQ(run("assert(strayInput() == 0, strayInput() .. ' layers take input off the stage')"), "");
        int id = 3;
        float x = 20, y = 30;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
        EXPECT_EQ(run("result = table.concat(touched, ', ')"), "");
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), "after began, after ended");
        lua_pop(L, 1);
    }
    run("touched, touchedBy, stage, inputLayer, popup, exiting, family, runs, runningOnes = nil\n"
        "root, base, side, C, D, N, K, K1, K2, kept, after = nil");
    recordedEvents();
}

// Every transition, the grid, event and text-field delegate tables, the
// settings store and the particle presets swept with hostile arguments; the
// transitions made are shown, pushed and popped, and used as the selves of the
// node and scene functions, with frames between the classes so that they run
// and end. The settings go to a scratch folder of the test's own.
class LuaTransitionSweep : public LuaTransitionRules {
protected:
    static int stackDepth(lua_State* L) {
        lua_pushnumber(L, CCDirector::sharedDirector()->getSceneStackDepth());
        return 1;
    }
};

// The settings store's folders (XDG config and cache) moved to a fresh
// folder for the guard's life, then put back and the folder removed.
class ScratchSettings {
public:
    ScratchSettings() {
        const char* tmp = std::getenv("TMPDIR");
        m_dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/transition-sweep-XXXXXX";
        if (mkdtemp(m_dir.data()) == nullptr) m_dir.clear();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? value : "");
            if (!m_dir.empty()) setenv(name, m_dir.c_str(), 1);
        }
        CCUserDefault::purgeSharedUserDefault();
    }
    ~ScratchSettings() {
        CCUserDefault::purgeSharedUserDefault();
        for (const auto& saved : m_saved) {
            if (saved.second.empty()) unsetenv(saved.first.c_str());
            else setenv(saved.first.c_str(), saved.second.c_str(), 1);
        }
        std::error_code ignored;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(LuaTransitionSweep, EveryTransitionWithHostileArgumentsEndsOnAPlainScene) {
    ScratchSettings settings;
    const std::string& scratch = settings.dir();
    ASSERT_FALSE(scratch.empty());
    // Settings of an older version, where the store takes keys from: numbers
    // beyond any int or float, empty and nested entries, under the keys the
    // sweep uses.
    CCUserDefault::sharedUserDefault();
    const std::string legacy = CCUserDefault::getXMLFilePath();
    if (legacy.compare(0, scratch.size(), scratch) == 0) {
        std::filesystem::create_directories(std::filesystem::path(legacy).parent_path());
        std::ofstream(legacy) << "<?xml version=\"1.0\"?>\n<userDefaultRoot><a>99999999999999999999</a>"
                                 "<a>1e999</a><a>-nan</a><a/><b><a>1</a></b></userDefaultRoot>\n";
    }
    lua_register(L, "stackDepth", stackDepth);
    director->pause();
    ASSERT_EQ(loadSteps("transitions_sweep_test.lua"), "");
    ASSERT_EQ(step("build"), "");
    frames(1);
    ASSERT_EQ(run("classCount = steps.count()"), "");
    lua_getglobal(L, "classCount");
    const int count = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    EXPECT_GT(count, 40);
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(step("round", std::to_string(round)), "");
        for (int i = 1; i <= count; ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", class " << i);
            ASSERT_EQ(step("sweep", std::to_string(i)), "");
            frames(1 + (i + round) % 6);
        }
    }
    ASSERT_EQ(step("settle"), "");
    frames(20);
    EXPECT_EQ(step("check"), "");
    EXPECT_EQ(step("teardown"), "");
    frames(2);
    run("classCount, stackDepth, CURRENT = nil");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LuaPlainTransition,
                         testing::Values("CCTransitionFade", "CCTransitionSlideInR", "CCTransitionTurnOffTiles",
                                         "CCTransitionPageTurn", "CCTransitionProgressInOut", "CCTransitionCrossFade",
                                         "CCTransitionScene"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
