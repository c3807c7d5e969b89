// LongSessionTest.cpp: a game left running for days. Counters and clocks are
// set where days of play leave them, and what they hand out must still hold:
// ids stay unique, timers fire at their interval, actions end.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "actions/CCActionInterval.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCString.h"
#include "scheduler/CCScheduler.h"
#include "script_support/CCScriptSupport.h"
#include "support/LuaTestFixture.h"
#include "tolua_fix.h"

namespace {

using LongSession = LuaHostTest;

// The object counter is 32 bits wide: a game that makes a few hundred objects
// a frame wraps it in days, and the counter then hands out 0 and the ids of
// objects made at start-up that still live. Each object shown to scripts keeps
// its own records, and goes from scripts with itself alone.
TEST_F(LongSession, ObjectIdsHandedOutAgainAfterTheCounterWrapsStayApartInScripts) {
    struct Case { const char* name; bool reuseLiveId; };
    const Case cases[] = {{"the id of an object scripts hold", true}, {"the id 0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCString* old = new CCString("old");
        stack->pushCCObject(old, "CCString");
        lua_setglobal(L, "old");
        CCString* wrapped = new CCString("wrapped");
        wrapped->m_uID = c.reuseLiveId ? old->m_uID : 0u;
        stack->pushCCObject(wrapped, "CCString");
        lua_setglobal(L, "wrapped");

        ASSERT_NE(wrapped->m_nLuaID, 0) << "scripts must be able to tell it went";
        ASSERT_NE(wrapped->m_nLuaID, old->m_nLuaID);
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
        lua_rawgeti(L, -1, old->m_nLuaID);
        EXPECT_EQ(lua_touserdata(L, -1), old);
        lua_rawgeti(L, -2, wrapped->m_nLuaID);
        EXPECT_EQ(lua_touserdata(L, -1), wrapped);
        lua_settop(L, 0);

        // The newer goes first: the older keeps working, then goes too.
        wrapped->release();
        eval("return old:getCString()");
        EXPECT_STREQ(lua_tostring(L, -1), "old");
        lua_settop(L, 0);
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
        lua_rawgeti(L, -1, old->m_nLuaID);
        ASSERT_EQ(lua_touserdata(L, -1), old) << "the older object's record went with the newer";
        lua_settop(L, 0);
        old->release();
        for (const char* name : {"old", "wrapped"}) {
            SCOPED_TRACE(name);
            const std::string code = std::string("local ok, e = pcall(function() return ") + name +
                                     ":getCString() end); " + name + " = nil; return e";
            eval(code.c_str());
            EXPECT_NE(std::string(lua_tostring(L, -1)).find("invalid 'self'"), std::string::npos);
            lua_settop(L, 0);
        }
    }
}

// The handler counter hands out one id per script function given to the engine
// (a call-function action, a tap or touch handler): a game that makes a few a
// frame reaches 2^31 in weeks. Ids stay positive, for 0 and below mean no
// handler, and one still held keeps its function: before, the counter ran into
// signed overflow and handed out negative ids that the engine takes for none.
TEST_F(LongSession, HandlerIdsPastTheLastIntStayPositiveAndApart) {
    const int before = toluafix_set_last_function_refid(0);
    eval("return function() return 'held' end");
    const int held = toluafix_ref_function(L, 1, 0);
    lua_settop(L, 0);
    ASSERT_EQ(held, 1);

    toluafix_set_last_function_refid(INT_MAX - 1);
    eval("return function() return 'last' end");
    EXPECT_EQ(toluafix_ref_function(L, 1, 0), INT_MAX);
    lua_settop(L, 0);
    eval("return function() return 'wrapped' end");
    const int wrapped = toluafix_ref_function(L, 1, 0);
    lua_settop(L, 0);
    EXPECT_EQ(wrapped, 2) << "1 is still held";

    struct Case { int id; const char* answer; };
    for (const Case& c : {Case{held, "held"}, Case{INT_MAX, "last"}, Case{wrapped, "wrapped"}}) {
        toluafix_get_function_by_refid(L, c.id);
        ASSERT_TRUE(lua_isfunction(L, -1)) << c.id;
        lua_call(L, 0, 1);
        EXPECT_STREQ(lua_tostring(L, -1), c.answer);
        lua_settop(L, 0);
        toluafix_remove_function_by_refid(L, c.id);
    }
    toluafix_set_last_function_refid(before);
}

// Every scheduled script function and touch registration takes an entry id,
// which the script keeps to unschedule by: the counter reaches 2^31 in weeks of
// a game that schedules a few a frame. Ids stay positive and apart from those
// of entries still held: before, the counter ran into signed overflow.
TEST_F(LongSession, EntryIdsPastTheLastIntStayPositiveAndApart) {
    const int before = CCScriptHandlerEntry::setLastEntryId(0);
    CCPoolManager::sharedPoolManager()->push();
    CCScriptHandlerEntry* held = CCScriptHandlerEntry::create(0);
    held->retain();
    ASSERT_EQ(held->getEntryId(), 1);

    CCScriptHandlerEntry::setLastEntryId(INT_MAX - 1);
    CCScriptHandlerEntry* last = CCScriptHandlerEntry::create(0);
    last->retain();
    EXPECT_EQ(last->getEntryId(), INT_MAX);
    CCScriptHandlerEntry* wrapped = CCScriptHandlerEntry::create(0);
    wrapped->retain();
    EXPECT_EQ(wrapped->getEntryId(), 2) << "1 is still held";
    CCPoolManager::sharedPoolManager()->pop();

    held->release();
    CCScriptHandlerEntry::setLastEntryId(0);
    CCScriptHandlerEntry* again = CCScriptHandlerEntry::create(0);
    EXPECT_EQ(again->getEntryId(), 1) << "the id of an entry that went is free again";
    last->release();
    wrapped->release();
    CCScriptHandlerEntry::setLastEntryId(before);
}

// A timer sums the frames' time until its interval has passed. A game may
// schedule a function every hour, or every day for a daily reward. Summed in
// floats, each frame's step was rounded to the grid of the growing sum, which
// grows coarse: at 60 frames a second an hourly timer fired seconds late, a
// daily one three quarters of an hour late, and one of a week never (past
// 2^19 s a frame no longer moved the sum); at 10 frames a second a weekly one
// fired hours late.
TEST_F(LongSession, LongTimersFireOnceTheirIntervalHasPassed) {
    class Clocked : public CCObject {
    public:
        void tick(float elapsed) {
            ++fired;
            handed = elapsed;
        }
        int fired = 0;
        float handed = 0;
    };
    struct Case { float interval; float step; };
    const Case cases[] = {{600, 1 / 60.0f}, {3600, 1 / 60.0f}, {86400, 1 / 60.0f}, {86400, 1 / 30.0f},
                          {604800, 1 / 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " s in frames of " << c.step << " s");
        Clocked* target = new Clocked();
        CCTimer* timer = new CCTimer();
        timer->initWithTarget(target, schedule_selector(Clocked::tick), c.interval, kCCRepeatForever, 0);
        timer->update(c.step);  // starts the clock
        const long long limit = static_cast<long long>(2 * c.interval / c.step);
        long long frames = 0;
        while (target->fired == 0 && frames < limit) {
            timer->update(c.step);
            ++frames;
        }
        ASSERT_EQ(target->fired, 1) << "never fired";
        const double at = static_cast<double>(frames) * c.step;
        EXPECT_GE(at, c.interval);
        EXPECT_LT(at, c.interval + c.step) << "fired " << at - c.interval << " s late";
        EXPECT_NEAR(target->handed, at, c.step);
        timer->release();
        target->release();
    }
}

// Gives each round of a repeat: how far through it, and how many began.
class RoundProbe : public CCActionInterval {
public:
    static RoundProbe* create(float duration) {
        RoundProbe* probe = new RoundProbe();
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    void startWithTarget(CCNode* target) override {
        ++started;
        CCActionInterval::startWithTarget(target);
    }
    void update(float t) override { at = t; }
    long long started = 0;
    float at = 0;
};

// An action of 0.1 s repeated ten million times runs for 11.6 days. On a float
// clock its last days stuttered: the elapsed time no longer moved by a frame
// (past 2^19 s a sixtieth of a second rounds away), and a float progress
// steps by 0.6 of a round. Each round keeps its length to the end, and the
// repeat ends after as many rounds as asked.
TEST_F(LongSession, AHugeRepeatKeepsEachRoundItsLengthToItsEnd) {
    const float roundLength = 0.1f;
    const unsigned int times = 10000000;
    RoundProbe* probe = RoundProbe::create(roundLength);
    CCRepeat* repeat = CCRepeat::create(probe, times);
    repeat->startWithTarget(nullptr);
    repeat->step(0);  // the first frame's time is dropped
    // Days of play, a chunk at a time (fewer rounds a step than one update runs).
    const float chunk = 6000;
    double at = 0;
    const double lastSeconds = repeat->getDuration() - 10.0;
    while (at < lastSeconds) {
        const double step = std::min<double>(chunk, lastSeconds - at);
        repeat->step(static_cast<float>(step));
        at += step;
    }
    ASSERT_FALSE(repeat->isDone());
    // The last seconds, frame by frame: every frame moves the round under way
    // by a frame's share of it, across the start of the next round too.
    const float frame = 1 / 60.0f;
    const float perFrame = frame / roundLength;
    int frames = 0;
    int stalled = 0;
    while (!repeat->isDone() && frames < 3000) {
        const float before = probe->at;
        const long long startedBefore = probe->started;
        repeat->step(frame);
        ++frames;
        if (repeat->isDone()) break;
        const float moved = probe->at - before + static_cast<float>(probe->started - startedBefore);
        if (std::fabs(moved - perFrame) > 0.01f && ++stalled <= 3) {
            ADD_FAILURE() << "frame " << frames << " moved the round by " << moved << " (from " << before << " to "
                          << probe->at << ", " << probe->started - startedBefore << " rounds begun)";
        }
    }
    EXPECT_EQ(stalled, 0);
    ASSERT_TRUE(repeat->isDone()) << "still running " << frames << " frames past its last 10 s";
    EXPECT_EQ(probe->started, static_cast<long long>(times));
    EXPECT_EQ(probe->at, 1.0f);
}

// Past the last int, entry ids start again from 1: the entries scheduled
// after that hold ids below those of the entries scheduled before. A script
// that stops any of them stops it, and only it: before, the scheduler looked
// the id up as if the entries were in id order, missed those made after the
// wrap, and their functions ran on every frame for good.
TEST_F(LongSession, ScriptFunctionsScheduledAcrossTheEntryIdWrapStopWhenUnscheduled) {
    const int before = CCScriptHandlerEntry::setLastEntryId(100);
    for (const char* stopped : {"early", "last", "wrapped"}) {
        SCOPED_TRACE(stopped);
        CCPoolManager::sharedPoolManager()->push();  // the entries go with each round
        CCScheduler* scheduler = new CCScheduler();
        stack->pushCCObject(scheduler, "CCScheduler");
        lua_setglobal(L, "scheduler");
        eval("calls, ids = {early = 0, last = 0, wrapped = 0}, {} "
             "function schedule(name) ids[name] = scheduler:scheduleScriptFunc("
             "  function() calls[name] = calls[name] + 1 end, 0, false) end "
             "return 0");
        lua_settop(L, 0);
        CCScriptHandlerEntry::setLastEntryId(100);
        eval("schedule('early') return 0");
        CCScriptHandlerEntry::setLastEntryId(INT_MAX - 1);
        eval("schedule('last') schedule('wrapped') return ids.wrapped < ids.early and ids.last == 2147483647");
        ASSERT_TRUE(lua_toboolean(L, -1)) << "the ids did not wrap";
        lua_settop(L, 0);

        const std::string stop = std::string("scheduler:unscheduleScriptEntry(ids.") + stopped + ") return 0";
        eval(stop.c_str());
        lua_settop(L, 0);
        for (int frame = 0; frame < 3; ++frame) scheduler->update(0.1f);  // the first starts the clocks
        for (const char* name : {"early", "last", "wrapped"}) {
            SCOPED_TRACE(name);
            const std::string count = std::string("return calls.") + name;
            eval(count.c_str());
            EXPECT_EQ(lua_tointeger(L, -1), std::string(name) == stopped ? 0 : 2);
            lua_settop(L, 0);
        }
        scheduler->unscheduleAll();
        scheduler->release();
        eval("scheduler, calls, ids, schedule = nil return 0");
        lua_settop(L, 0);
        CCPoolManager::sharedPoolManager()->pop();
    }
    CCScriptHandlerEntry::setLastEntryId(before);
}

}  // namespace
