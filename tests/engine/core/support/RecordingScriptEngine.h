// RecordingScriptEngine.h: a script engine for tests. It records what the engine
// core reports to it and can run a test's callback for node events, schedules
// and notifications (to re-enter the engine from "script" code).
#ifndef TESTS_ENGINE_CORE_SUPPORT_RECORDINGSCRIPTENGINE_H
#define TESTS_ENGINE_CORE_SUPPORT_RECORDINGSCRIPTENGINE_H

#include <functional>
#include <string>
#include <vector>

#include "nodes/CCNode.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCNotificationCenter.h"
#include "support/StubScriptEngine.h"

// Each report from the engine core is appended to a list or counted, and the three execute methods
// then call the test's matching hook if one is set. Because the record is written before the hook
// runs, a report that the hook itself triggers lands after the one that caused it. Nodes are kept
// as plain pointers and not retained, so a record can outlive its node.
struct NodeEventRecord {
    CCNode* node;
    int event;
    int handler;
};

struct ScheduleRecord {
    int handler;
    float dt;
    CCNode* node;
};

class RecordingScriptEngine : public StubScriptEngine {
public:
    explicit RecordingScriptEngine(ccScriptType type = kScriptTypeLua, bool* destroyedFlag = nullptr)
        : m_type(type), m_destroyedFlag(destroyedFlag) {}
    ~RecordingScriptEngine() override {
        // The flag is optional; when given, it must outlive the engine, since it is written here.
        if (m_destroyedFlag) {
            *m_destroyedFlag = true;
        }
    }

    ccScriptType getScriptType() override { return m_type; }
    void removeScriptObjectByCCObject(CCObject*) override { ++removedObjects; }
    void removeScriptHandler(int nHandler) override { removedHandlers.push_back(nHandler); }

    int executeNodeEvent(CCNode* pNode, int nAction) override {
        // The handler is read before the hook runs, so the record keeps its value even if the hook
        // changes the node's registration.
        nodeEvents.push_back({pNode, nAction, pNode->getScriptHandler()});
        if (onNodeEvent) {
            onNodeEvent(pNode, nAction);
        }
        return 0;
    }
    // Finds the handler the way the Lua engine does: by name, from the centre.
    int executeNotificationEvent(CCNotificationCenter* center, const char* name) override {
        const int handler = center->getObserverHandlerByName(name);
        // The name is copied into a string, so the record does not depend on the caller's buffer.
        notifications.push_back({name, handler});
        if (onNotification) {
            onNotification(name, handler);
        }
        return 0;
    }
    int executeSchedule(int nHandler, float dt, CCNode* pNode) override {
        schedules.push_back({nHandler, dt, pNode});
        if (onSchedule) {
            onSchedule(nHandler, dt, pNode);
        }
        return 0;
    }

    // Compares addresses without dereferencing them, so it also works for a destroyed node.
    // Records (A, 1), (B, 2), (A, 3) give {1, 3} for A, and a node with no records gives an empty
    // list.
    std::vector<int> eventsOf(CCNode* node) const {
        std::vector<int> out;
        for (const NodeEventRecord& r : nodeEvents) {
            if (r.node == node) {
                out.push_back(r.event);
            }
        }
        return out;
    }

    struct NotificationRecord {
        std::string name;
        int handler;
    };

    std::vector<NodeEventRecord> nodeEvents;
    std::vector<ScheduleRecord> schedules;
    std::vector<int> removedHandlers;
    std::vector<NotificationRecord> notifications;
    int removedObjects = 0;

    // An empty hook is skipped, and the execute methods return 0 either way.
    std::function<void(CCNode*, int)> onNodeEvent;
    std::function<void(int, float, CCNode*)> onSchedule;
    std::function<void(const std::string&, int)> onNotification;

private:
    ccScriptType m_type;
    bool* m_destroyedFlag;
};

#endif
