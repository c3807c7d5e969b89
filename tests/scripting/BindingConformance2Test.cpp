// BindingConformance2Test.cpp: what scripts see of the engine's containers,
// scheduler, notification centre, colour interface and handler-taking
// functions through their class tables, checked against the answers the
// script interface promises: the key and result count of each dictionary
// form, the order script entries run in, which observer's handler a post
// reaches, and that the quick forms of members answer as their wrappers.
#include <string>
#include <vector>

#include "support/LuaSceneFixture.h"

class BindingConformance2 : public LuaSceneTest {
protected:
    // Runs each chunk in turn with `frames` display-link passes between them;
    // "" or the first error. Chunks share state through globals.
    std::string runAcrossFrames(const std::vector<std::string>& chunks, int frames = 1) {
        for (size_t i = 0; i < chunks.size(); ++i) {
            if (i > 0) frame(frames);
            const std::string result = run(chunks[i]);
            if (!result.empty()) return result;
        }
        return "";
    }

    // Runs a chunk that checks with expect(what, got, want); "" or every
    // mismatch it found, a line each.
    std::string runExpecting(const std::string& body) {
        return run("local bad = {}\n"
                   "local function expect(what, got, want)\n"
                   "  if got == want then return end\n"
                   "  bad[#bad + 1] = what .. ': ' .. tostring(got) .. ', want ' .. tostring(want)\n"
                   "end\n" +
                   body + "\nassert(#bad == 0, table.concat(bad, '\\n'))");
    }

    void TearDown() override {
        run("shared = nil");
        LuaSceneTest::TearDown();
    }
};

// An index argument of an array, a point array, a toggle or a multiplex is
// the number truncated toward zero; a number that no index holds (past 32
// bits, the infinities, NaN) is out of range like any other index past the
// end, and never wraps round to another element: NaN was element 0, 2^32 + 1
// element 1, so a script's 0/0 read, replaced or removed the first object.
TEST_F(BindingConformance2, IndicesNoIndexHoldsAreOutOfRangeAndNeverWrapRound) {
    EXPECT_EQ(runExpecting(R"lua(
        local indices = {
          { "nan", 0/0 }, { "inf", math.huge }, { "-inf", -math.huge }, { "2^32", 2^32 },
          { "2^32 + 1", 2^32 + 1 }, { "2^32 + 1.5", 2^32 + 1.5 }, { "-2^32 + 1", -2^32 + 1 },
          { "2^53", 2^53 }, { "2^63", 2^63 }, { "1e300", 1e300 },
        }
        local a, b, c = CCString:create("a"), CCString:create("b"), CCString:create("c")
        local arr = CCArray:create()
        for _, o in ipairs({ a, b, c }) do arr:addObject(o) end
        local function order()
          local names = {}
          for i = 0, arr:count() - 1 do names[#names + 1] = arr:objectAtIndex(i):getCString() end
          return table.concat(names)
        end
        local points = CCPointArray:create(3)
        for i = 1, 3 do points:addControlPoint(ccp(i, i)) end
        local toggle = CCMenuItemToggle:create(CCMenuItemFont:create("x"))
        toggle:addSubItem(CCMenuItemFont:create("y"))
        toggle:setSelectedIndex(1)
        local first, second = CCLayer:create(), CCLayer:create()
        local multiplex = CCLayerMultiplex:createWithLayer(first)
        multiplex:addLayer(second)
        multiplex:switchTo(1)
        for _, case in ipairs(indices) do
          local name, i = case[1], case[2]
          expect("objectAtIndex(" .. name .. ")", arr:objectAtIndex(i), nil)
          arr:removeObjectAtIndex(i)
          arr:fastRemoveObjectAtIndex(i)
          arr:replaceObjectAtIndex(i, CCString:create("z"))
          arr:exchangeObjectAtIndex(i, 2)
          arr:insertObject(CCString:create("z"), i)
          expect("the array after index " .. name, order(), "abc")
          points:removeControlPointAtIndex(i)
          points:replaceControlPoint(ccp(9, 9), i)
          expect("the points after index " .. name, points:count(), 3)
          expect("point 0 after index " .. name, points:getControlPointAtIndex(0).x, 1)
          toggle:setSelectedIndex(i)
          expect("the toggle's item after index " .. name, toggle:getSelectedIndex(), 1)
          multiplex:switchTo(i)
          multiplex:switchToAndReleaseMe(i)
          expect("the layer shown after index " .. name, multiplex:getChildren():objectAtIndex(0), second)
        end
        -- Fractions still truncate toward zero.
        expect("objectAtIndex(1.9)", arr:objectAtIndex(1.9), b)
        expect("objectAtIndex(-0.5)", arr:objectAtIndex(-0.5), a)
    )lua"),
              "");
}

// An integer key is the number truncated toward zero and wrapped to 32 bits,
// from a number or a text that reads as one; the string forms give the key
// back after their result, the integer forms do not. allKeys gives integer
// keys as CCInteger and string keys as CCString objects; removeObjectsForKeys
// takes an array of string keys; createWithDictionary copies each value.
TEST_F(BindingConformance2, DictionaryFormsTakeTheirKeysAndGiveThemBackAsPromised) {
    EXPECT_EQ(runExpecting(R"lua(
        local d = CCDictionary:create()
        local a, b, c = CCNode:create(), CCNode:create(), CCNode:create()
        d:setObject(a, 5.9)
        d:setObject(b, -1.5)
        d:setObject(c, "7")
        local keys = {
          { "5", 5, a }, { "5.9", 5.9, a }, { "-1", -1, b }, { "2^32 + 5", 2^32 + 5, a }, { "'5.9'", "5.9", a },
          { "' 7'", " 7", c }, { "7", 7, c }, { "6", 6, nil },
        }
        for _, k in ipairs(keys) do
          local got = { d:objectForKey(k[2]) }
          expect("objectForKey(" .. k[1] .. ")", got[1], k[3])
          expect("results of objectForKey(" .. k[1] .. ")", select("#", d:objectForKey(k[2])), 1)
        end
        local ints = {}
        local all = d:allKeys()
        for i = 0, all:count() - 1 do
          local key = tolua.cast(all:objectAtIndex(i), "CCInteger")
          ints[#ints + 1] = key and key:getValue() or "not an integer"
        end
        table.sort(ints, function(x, y) return tostring(x) < tostring(y) end)
        expect("integer keys", table.concat(ints, ","), "-1,5,7")
        expect("results of removeObjectForKey(5)", select("#", d:removeObjectForKey(5)), 0)
        expect("count after removing 5", d:count(), 2)

        local s = CCDictionary:create()
        for _, k in ipairs({ "x", "y", "z" }) do
          local r = { s:setObject(CCString:create("value " .. k), k) }
          expect("setObject(" .. k .. ") results", #r .. ":" .. tostring(r[1]), "1:" .. k)
        end
        local v = { s:valueForKey("y") }
        expect("valueForKey(y)", #v .. ":" .. v[1]:getCString() .. ":" .. tostring(v[2]), "2:value y:y")
        local copy = CCDictionary:createWithDictionary(s)
        expect("copy count", copy:count(), 3)
        local original, copied = s:objectForKey("x"), copy:objectForKey("x")
        expect("a copied value is another object", rawequal(original, copied), false)
        expect("with the same text", tolua.cast(copied, "CCString"):getCString(), "value x")
        local remove = CCArray:create()
        remove:addObject(CCString:create("x"))
        remove:addObject(CCString:create("z"))
        s:removeObjectsForKeys(remove)
        expect("count after removeObjectsForKeys", s:count(), 1)
        local left = s:allKeys():objectAtIndex(0)
        expect("the key left", tolua.cast(left, "CCString") and tolua.cast(left, "CCString"):getCString(), "y")
        local r = { s:removeObjectForKey("y") }
        expect("removeObjectForKey(y) results", #r .. ":" .. tostring(r[1]), "1:y")
        expect("allKeys of the emptied dictionary", s:allKeys(), nil)
    )lua"),
              "");
}

// A string object made from data is its first `length` bytes (the length
// truncated, and cut to the text given) up to the first zero byte among them;
// one made from a file stops at the file's first zero byte too.
TEST_F(BindingConformance2, StringObjectsFromDataStopAtTheLengthOrTheFirstZeroByte) {
    EXPECT_EQ(run(R"lua(
        local bad = {}
        local cases = {
          { "abcdef", 3, "abc" }, { "abcdef", 2.9, "ab" }, { "abc", 10, "abc" }, { "a\0bc", 4, "a" },
          { "abcdef", 0, "" }, { "abcdef", "4", "abcd" },
        }
        for _, case in ipairs(cases) do
          local got = CCString:createWithData(case[1], case[2]):getCString()
          if got ~= case[3] then
            bad[#bad + 1] = string.format("%q, %s gave %q", case[1], tostring(case[2]), got)
          end
        end
        local path = os.getenv("TMPDIR") .. "/binding-conformance-zero.bin"
        local f = assert(io.open(path, "wb"))
        f:write("ab\0cd")
        f:close()
        local s = CCString:createWithContentsOfFile(path)
        if s == nil or s:getCString() ~= "ab" or s:length() ~= 2 then
          bad[#bad + 1] = "the file gave " .. tostring(s and s:getCString())
        end
        os.remove(path)
        if CCString:createWithContentsOfFile(path) ~= nil then bad[#bad + 1] = "a missing file gave a string" end
        assert(#bad == 0, table.concat(bad, "\n"))
    )lua"),
              "");
}

// The scheduler visits its script entries from the last scheduled to the
// first; an entry unscheduled by a handler that runs before it in the same
// pass is not called in that pass. A timer's handler gets the time
// accumulated since its count started (the first update only starts it).
TEST_F(BindingConformance2, ScriptEntriesRunFromTheLastScheduledAndTimersGiveTheAccumulatedTime) {
    EXPECT_EQ(runAcrossFrames({R"lua(
        local scheduler = CCDirector:sharedDirector():getScheduler()
        shared = { calls = {}, ticks = {}, ids = {} }
        local calls = shared.calls
        local first
        first = scheduler:scheduleScriptFunc(function() calls[#calls + 1] = "first" end, 0, false)
        shared.ids[1] = first
        shared.ids[2] = scheduler:scheduleScriptFunc(function()
          calls[#calls + 1] = "second"
          scheduler:unscheduleScriptEntry(first)
        end, 0, false)
        shared.ids[3] = scheduler:scheduleScriptFunc(function() calls[#calls + 1] = "third" end, 0, false)
        assert(shared.ids[1] ~= shared.ids[2] and shared.ids[2] ~= shared.ids[3], "two entries, two ids")
        local ticks = shared.ticks
        local timer = CCTimer:timerWithScriptHandler(function(t) ticks[#ticks + 1] = string.format("%.2f", t) end, 1)
        for _, step in ipairs({ 5, 0.5, 0.6, 0.3, 0.7 }) do timer:update(step) end
    )lua",
                              R"lua(
        local scheduler = CCDirector:sharedDirector():getScheduler()
        for _, id in ipairs(shared.ids) do scheduler:unscheduleScriptEntry(id) end
        local calls = table.concat(shared.calls, ",")
        assert(calls:find("^third,second,third,second"), "order of the passes: " .. calls)
        assert(not calls:find("first"), "an entry unscheduled before its turn ran: " .. calls)
        assert(table.concat(shared.ticks, ",") == "1.10,1.00", "timer calls: " .. table.concat(shared.ticks, ","))
    )lua"},
                              3),
              "");
}

// Every observer of a posted name gets its own handler, whatever its target
// (none included); unregistering with nil removes only the observer without a
// target, and a centre made with new hears only its own posts.
TEST_F(BindingConformance2, EachObserverOfANameGetsItsOwnHandler) {
    EXPECT_EQ(run(R"lua(
        local center = CCNotificationCenter:sharedNotificationCenter()
        local t1, t2 = CCNode:create(), CCNode:create()
        local hits = {}
        local function heard() table.sort(hits) local s = table.concat(hits, ",") hits = {} return s end
        center:registerScriptObserver(t1, function(name) hits[#hits + 1] = "t1 " .. name end, "conformance")
        center:registerScriptObserver(t2, function(name) hits[#hits + 1] = "t2 " .. name end, "conformance")
        center:registerScriptObserver(nil, function(name) hits[#hits + 1] = "none " .. name end, "conformance")
        center:postNotification("conformance")
        local all = heard()
        center:unregisterScriptObserver(nil, "conformance")
        center:postNotification("conformance", t2)
        local withoutNone = heard()
        local removed = center:removeAllObservers(t1)
        center:unregisterScriptObserver(t2, "conformance")
        center:postNotification("conformance")
        local afterRemoval = heard()
        local own = CCNotificationCenter:new()
        own:registerScriptObserver(t1, function() hits[#hits + 1] = "own" end, "conformance")
        center:postNotification("conformance")
        local fromShared = heard()
        own:postNotification("conformance")
        local fromOwn = heard()
        own:delete()
        local got = table.concat({ all, withoutNone, tostring(removed), afterRemoval, fromShared, fromOwn }, " | ")
        assert(got == "none conformance,t1 conformance,t2 conformance | t1 conformance,t2 conformance | 1 |  |  | own", got)
    )lua"),
              "");
}

// The colour-and-opacity view of a node (__CCRGBAProtocol__) reaches the
// node's own colour and opacity, through each class's overrides.
TEST_F(BindingConformance2, TheColourViewOfEachColourableClassReachesItsOwnColour) {
    EXPECT_EQ(run(R"lua(
        local png = os.getenv("TMPDIR") .. "/binding-conformance-view.png"
        local target = CCRenderTexture:create(8, 8)
        assert(target:saveToFile(png), "saved " .. png)
        local bad = {}
        local objects = {
          CCLayerRGBA = CCLayerRGBA:create(), CCLayerColor = CCLayerColor:create(ccc4(1, 2, 3, 255)),
          CCSprite = CCSprite:create(png), CCLabelTTF = CCLabelTTF:create("a", "Arial", 10),
          CCLabelAtlas = CCLabelAtlas:create("12", png, 4, 4, 48),
          CCMenuItemLabel = CCMenuItemLabel:create(CCLabelTTF:create("a", "Arial", 10)),
          CCMenuItemSprite = CCMenuItemSprite:create(CCSprite:create(png), CCSprite:create(png)),
          CCMenuItemToggle = CCMenuItemToggle:create(CCMenuItemFont:create("x")),
          CCProgressTimer = CCProgressTimer:create(CCSprite:create(png)), GUIRenderer = GUIRenderer:create(),
          CCMenu = CCMenu:create(),
        }
        for name, object in pairs(objects) do
          local view = object.__CCRGBAProtocol__
          if tolua.type(view) ~= "CCRGBAProtocol" then
            bad[#bad + 1] = name .. ": the view is " .. tolua.type(view)
          else
            view:setOpacity(77)
            view:setColor(ccc3(10, 20, 30))
            local c = object:getColor()
            local got = table.concat({ object:getOpacity(), view:getOpacity(), c.r, c.g, c.b, view:getColor().r }, ",")
            if got ~= "77,77,10,20,30,10" then bad[#bad + 1] = name .. ": " .. got end
            if view:isOpacityModifyRGB() ~= object:isOpacityModifyRGB() then bad[#bad + 1] = name .. ": modifies RGB" end
          end
        end
        os.remove(png)
        assert(#bad == 0, table.concat(bad, "\n"))
    )lua"),
              "");
}

// The quick forms of members that take and give only numbers and flags give
// the wrappers' answers also on classes that override those members (a
// streak's opacity is always 0, a progress timer's is its sprite's, a label
// re-lays out on scale), compiled or not.
TEST_F(BindingConformance2, QuickFormsOfOverriddenMembersAnswerAsTheWrappers) {
    EXPECT_EQ(run(R"lua(
        local png = os.getenv("TMPDIR") .. "/binding-conformance-forms.png"
        local target = CCRenderTexture:create(8, 8)
        assert(target:saveToFile(png), "saved " .. png)
        local function objects()
          return {
            streak = CCMotionStreak:create(1, 2, 3, ccc3(1, 2, 3), png),
            timer = CCProgressTimer:create(CCSprite:create(png)),
            particles = CCParticleSystemQuad:create(),
            widget = UIWidget:create(), button = UIButton:create(), layout = Layout:create(),
            layerColor = CCLayerColor:create(ccc4(1, 2, 3, 4)), sprite = CCSprite:create(png),
            ttf = CCLabelTTF:create("a", "Arial", 10), atlas = CCLabelAtlas:create("12", png, 4, 4, 48),
            item = CCMenuItemFont:create("x"), armature = CCArmature:create(), image = UIImageView:create(),
            slider = UISlider:create(), field = UITextField:create(),
          }
        end
        local calls = {
          { "setOpacity", 100 }, { "getOpacity" }, { "getDisplayedOpacity" }, { "setScale", 2 }, { "getScale" },
          { "getScaleX" }, { "setScaleX", 3 }, { "getScaleY" }, { "setScaleY", 4 }, { "setRotation", 30 },
          { "getRotation" }, { "setPosition", 5, 6 }, { "getPositionX" }, { "getPositionY" }, { "setVisible", false },
          { "isVisible" }, { "setFlipX", true }, { "isFlipX" }, { "setFlipY", true }, { "isFlipY" }, { "setSkewX", 7 },
          { "getSkewX" }, { "setTag", 9 }, { "getTag" }, { "setVertexZ", 1 }, { "getVertexZ" },
        }
        local function answers()
          local out = {}
          for name, object in pairs(objects()) do
            for _, call in ipairs(calls) do
              local f = object[call[1]]
              if f then
                local last
                for _ = 1, 100 do
                  local ok, r = pcall(f, object, unpack(call, 2))
                  last = tostring(ok) .. " " .. tostring(r)
                end
                out[#out + 1] = name .. ":" .. call[1] .. " " .. last
              end
            end
          end
          table.sort(out)
          return out
        end
        local on = jit.status()
        jit.on()
        local compiled = answers()
        jit.off()
        local plain = answers()
        if on then jit.on() end
        os.remove(png)
        local bad = {}
        for i = 1, math.max(#compiled, #plain) do
          if compiled[i] ~= plain[i] then bad[#bad + 1] = tostring(compiled[i]) .. " against " .. tostring(plain[i]) end
        end
        assert(#plain > 100, "calls made: " .. #plain)
        assert(#bad == 0, table.concat(bad, "\n"))
    )lua"),
              "");
}

// A handler that another replaces, that is unregistered, or whose owner goes
// is let go: nothing keeps the Lua function alive afterwards.
TEST_F(BindingConformance2, ReplacedAndUnregisteredHandlersAreLetGo) {
    EXPECT_EQ(runAcrossFrames({R"lua(
        shared = { weak = setmetatable({}, { __mode = "k" }) }
        local weak = shared.weak
        local function handler(name)
          local f = function() return name end
          weak[f] = name
          return f
        end
        local center = CCNotificationCenter:sharedNotificationCenter()
        local target = CCNode:create()
        center:registerScriptObserver(target, handler("observer"), "conformance-let-go")
        center:registerScriptObserver(target, handler("observer again"), "conformance-let-go")
        center:unregisterScriptObserver(target, "conformance-let-go")
        local layer = CCLayer:create()
        layer:registerScriptTouchHandler(handler("touch 1"))
        layer:registerScriptTouchHandler(handler("touch 2"))
        layer:unregisterScriptTouchHandler()
        layer:registerScriptKeypadHandler(handler("keypad 1"))
        layer:registerScriptKeypadHandler(handler("keypad 2"))
        layer:unregisterScriptKeypadHandler()
        layer:registerScriptAccelerateHandler(handler("accelerometer 1"))
        layer:registerScriptAccelerateHandler(handler("accelerometer 2"))
        layer:unregisterScriptAccelerateHandler()
        local node = CCNode:create()
        node:registerScriptHandler(handler("node 1"))
        node:registerScriptHandler(handler("node 2"))
        node:unregisterScriptHandler()
        node:scheduleUpdateWithPriorityLua(handler("update 1"), 0)
        node:scheduleUpdateWithPriorityLua(handler("update 2"), 0)
        node:unscheduleUpdate()
        local item = CCMenuItemFont:create("x")
        item:registerScriptTapHandler(handler("tap 1"))
        item:registerScriptTapHandler(handler("tap 2"))
        item:unregisterScriptTapHandler()
        local widget = UIWidget:create()
        widget:registerEventScript(handler("widget 1"))
        widget:registerEventScript(handler("widget 2"))
        widget:unregisterEventScript()
        local action = CCCallFunc:create(handler("call"))
        local scheduler = CCDirector:sharedDirector():getScheduler()
        scheduler:unscheduleScriptEntry(scheduler:scheduleScriptFunc(handler("entry"), 1, true))
        local armature = CCArmature:create()
        armature:getAnimation():bindingMovementFunc(handler("movement 1"))
        armature:getAnimation():bindingMovementFunc(handler("movement 2"))
        local holder = CCNode:create()
        holder:addChild(armature)
        holder:removeAllChildrenWithCleanup(true)
        shared.held = { center, target, layer, node, item, widget, action }
    )lua",
                               R"lua(
        shared.held = nil
    )lua",
                               R"lua(
        collectgarbage()
        collectgarbage()
        local alive = {}
        for _, name in pairs(shared.weak) do alive[#alive + 1] = name end
        table.sort(alive)
        assert(#alive == 0, "still held: " .. table.concat(alive, ", "))
    )lua"},
                              2),
              "");
}
// A texture made from an image without a key (none, nil or "") is not cached:
// the script gets the reference it was made with and gives it back with
// release, as it does a copy. One made under a key is the cache's.
TEST_F(BindingConformance2, ATextureMadeFromAnImageWithoutAKeyIsTheScriptsToRelease) {
    EXPECT_EQ(run(R"lua(
        local cache = CCTextureCache:sharedTextureCache()
        local image = CCRenderTexture:create(4, 4):newCCImage()
        local forms = {
          { "no key", function() return cache:addUIImage(image) end },
          { "nil", function() return cache:addUIImage(image, nil) end },
          { "empty key", function() return cache:addUIImage(image, "") end },
        }
        for _, form in ipairs(forms) do
          local texture = form[2]()
          assert(texture ~= nil and texture:retainCount() == 1, form[1] .. ": made with one reference")
          local sprite = CCSprite:createWithTexture(texture)
          local ok, err = pcall(texture.release, texture)
          assert(ok, form[1] .. ": " .. tostring(err))
          assert(not tolua.isnull(texture) and texture:retainCount() == 1, form[1] .. ": the sprite keeps it")
          sprite:setTexture(nil)
          assert(tolua.isnull(texture), form[1] .. ": freed with its last holder")
        end
        local keyed = cache:addUIImage(image, "binding-conformance-keyed")
        assert(not pcall(keyed.release, keyed), "the cache's texture is not the script's to release")
        assert(cache:textureForKey("binding-conformance-keyed") == keyed, "cached under its key")
        cache:removeTextureForKey("binding-conformance-keyed")
        image:release()
    )lua"),
              "");
}
