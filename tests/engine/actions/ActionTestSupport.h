// ActionTestSupport.h: probes that log what composites and eases do to their
// children, a script engine that records call-function events, and a helper that
// runs an action to its end the way the action manager does.
#ifndef TESTS_ENGINE_ACTIONS_ACTIONTESTSUPPORT_H
#define TESTS_ENGINE_ACTIONS_ACTIONTESTSUPPORT_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "nodes/CCNode.h"
#include "support/ActionCopy.h"

using Log = std::vector<std::string>;

// Exact: the actions end on start + delta computed the same way.
#define EXPECT_POINT_EQ(point, ex, ey)                   \
    do {                                                 \
        const CCPoint p_ = (point);                      \
        EXPECT_EQ(p_.x, static_cast<float>(ex)) << "x";  \
        EXPECT_EQ(p_.y, static_cast<float>(ey)) << "y";  \
    } while (0)

inline std::string logEntry(const std::string& name, const char* what, float t) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s.%s(%.4f)", name.c_str(), what, static_cast<double>(t));
    return buffer;
}

// An interval action that logs start, update(t) and stop; its reverse is named
// with a trailing "'" and logs to the same place. Counts its live instances so
// that tests can see copies being deep.
class Probe : public CCActionInterval {
public:
    static Probe* create(float duration, Log* log, const std::string& name) {
        Probe* probe = new Probe();
        probe->initWithDuration(duration);
        probe->m_log = log;
        probe->m_name = name;
        probe->autorelease();
        return probe;
    }
    Probe() { ++s_live; }
    ~Probe() override { --s_live; }

    void startWithTarget(CCNode* target) override {
        CCActionInterval::startWithTarget(target);
        add(m_name + ".start");
    }
    void update(float t) override {
        lastT = t;
        add(logEntry(m_name, "update", t));
    }
    void stop() override {
        add(m_name + ".stop");
        CCActionInterval::stop();
    }
    CCFiniteTimeAction* reverse() override { return Probe::create(m_fDuration, m_log, m_name + "'"); }
    CCObject* copyWithZone(CCZone* pZone) override {
        Probe* copy = copyTestAction<Probe, CCActionInterval>(this, pZone);
        copy->m_log = m_log;
        copy->m_name = m_name;
        return copy;
    }

    static int live() { return s_live; }
    const std::string& name() const { return m_name; }

    float lastT = -1;

private:
    void add(const std::string& entry) {
        if (m_log) {
            m_log->push_back(entry);
        }
    }

    Log* m_log = nullptr;
    std::string m_name;
    static inline int s_live = 0;
};

// An instant action that logs each run.
class InstantProbe : public CCActionInstant {
public:
    static InstantProbe* create(Log* log, const std::string& name) {
        InstantProbe* probe = new InstantProbe();
        probe->m_log = log;
        probe->m_name = name;
        probe->autorelease();
        return probe;
    }
    void update(float t) override {
        if (m_log) {
            m_log->push_back(logEntry(m_name, "run", t));
        }
    }
    CCObject* copyWithZone(CCZone* pZone) override {
        InstantProbe* copy = copyTestAction<InstantProbe, CCActionInstant>(this, pZone);
        copy->m_log = m_log;
        copy->m_name = m_name;
        return copy;
    }

private:
    Log* m_log = nullptr;
    std::string m_name;
};

struct CallFuncEvent {
    CCCallFunc* action;
    CCObject* target;
    int handler;
};

// Records call-function events and hands out handler references the way the Lua
// engine does: a copy gets a new reference to the same function.
class CallFuncScriptEngine : public RecordingScriptEngine {
public:
    int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget) override {
        callFuncEvents.push_back({pAction, pTarget, pAction->getScriptHandler()});
        if (order) {
            order->push_back("script");
        }
        if (onCallFunc) {
            onCallFunc(pAction, pTarget);
        }
        return 0;
    }
    int reallocateScriptHandler(int nHandler) override {
        reallocated.push_back(nHandler);
        return nHandler == unknownHandler ? -1 : nextHandler++;
    }

    std::vector<CallFuncEvent> callFuncEvents;
    std::vector<int> reallocated;
    int nextHandler = 100;
    int unknownHandler = -1;
    Log* order = nullptr;
    std::function<void(CCCallFunc*, CCObject*)> onCallFunc;
};

class ActionTest : public CoreTest {
protected:
    CallFuncScriptEngine* installCallFuncEngine() {
        CallFuncScriptEngine* engine = new CallFuncScriptEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }

    // Drives an action as the manager does: start, step until done, stop.
    // Returns the number of steps taken.
    static int runToEnd(CCAction* action, CCNode* target, float dt = 0.1f, int maxSteps = 10000) {
        action->startWithTarget(target);
        int steps = 0;
        do {
            action->step(dt);
            ++steps;
        } while (!action->isDone() && steps < maxSteps);
        action->stop();
        return steps;
    }
};

#endif
