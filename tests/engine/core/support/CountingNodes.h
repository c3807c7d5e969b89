// CountingNodes.h: nodes and an action of the lifecycle tests that count what
// reached them: timer ticks, updates, action steps, and the order of updates.
#ifndef TESTS_ENGINE_CORE_SUPPORT_COUNTINGNODES_H
#define TESTS_ENGINE_CORE_SUPPORT_COUNTINGNODES_H

#include <vector>

#include "actions/CCActionInterval.h"
#include "nodes/CCNode.h"

namespace core_test {

// Counts its steps; never done.
class StepCounter : public CCActionInterval {
public:
    static StepCounter* create() {
        StepCounter* action = new StepCounter();
        action->initWithDuration(100.0f);
        action->autorelease();
        return action;
    }
    void step(float dt) override {
        ++steps;
        CCActionInterval::step(dt);
    }
    int steps = 0;
};

// A node whose timer, update and action count what reached it.
class TickNode : public CCNode {
public:
    static TickNode* create() {
        TickNode* node = new TickNode();
        node->autorelease();
        return node;
    }
    void tick(float) { ++ticks; }
    void update(float dt) override {
        ++updates;
        CCNode::update(dt);
    }
    // Timer, update and a never-ending action, registered as they come.
    StepCounter* keepBusy() {
        schedule(schedule_selector(TickNode::tick));
        scheduleUpdate();
        StepCounter* action = StepCounter::create();
        runAction(action);
        return action;
    }
    int ticks = 0;
    int updates = 0;
};

// Writes its id to the log at each update: the order the updates ran in.
class OrderedNode : public CCNode {
public:
    OrderedNode(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
    void update(float) override { m_log->push_back(m_id); }

private:
    std::vector<int>* m_log;
    int m_id;
};

}  // namespace core_test

#endif
