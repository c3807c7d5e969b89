// CoreBench.cpp: per-frame costs of the scheduler, of visiting a node tree and of
// the action manager, and of a tree entering and leaving the stage, reported in
// ns per target, node or action.
#include <vector>

#include <benchmark/benchmark.h>

#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "nodes/CCNode.h"
#include "scheduler/CCScheduler.h"

namespace {

constexpr int kCount = 10000;

// ns per item: the inverted rate of items per iteration, scaled so that the
// figure printed (with an "s" unit) reads as nanoseconds.
benchmark::Counter nsPer(int items) {
    return benchmark::Counter(items / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

class Target : public CCObject {
public:
    void update(float dt) override { sum += dt; }
    void tick(float dt) { sum += dt; }
    float sum = 0;
};

void BM_SchedulerUpdateTargets(benchmark::State& state) {
    CCScheduler* scheduler = new CCScheduler();
    std::vector<Target*> targets;
    for (int i = 0; i < kCount; ++i) {
        Target* t = new Target();
        scheduler->scheduleUpdateForTarget(t, (i % 3) - 1, false);
        targets.push_back(t);
    }
    for (auto _ : state) {
        scheduler->update(1.0f / 60);
    }
    state.counters["ns_per_target"] = nsPer(kCount);
    scheduler->release();
    for (Target* t : targets) {
        t->release();
    }
}
BENCHMARK(BM_SchedulerUpdateTargets);

void BM_SchedulerTimers(benchmark::State& state) {
    CCScheduler* scheduler = new CCScheduler();
    std::vector<Target*> targets;
    for (int i = 0; i < kCount; ++i) {
        Target* t = new Target();
        scheduler->scheduleSelector(schedule_selector(Target::tick), t, 0.0f, false);
        targets.push_back(t);
    }
    for (auto _ : state) {
        scheduler->update(1.0f / 60);
    }
    state.counters["ns_per_timer"] = nsPer(kCount);
    scheduler->release();
    for (Target* t : targets) {
        t->release();
    }
}
BENCHMARK(BM_SchedulerTimers);

// A tree of kCount nodes, ten children per node, every node moved each frame so
// that every transform is rebuilt.
void BM_VisitTree(benchmark::State& state) {
    CCDirector::sharedDirector();
    kmGLFreeAll();
    CCNode* root = new CCNode();
    std::vector<CCNode*> nodes{root};
    for (size_t parent = 0; nodes.size() < (size_t)kCount; ++parent) {
        for (int k = 0; k < 10 && nodes.size() < (size_t)kCount; ++k) {
            CCNode* child = new CCNode();
            child->setPosition(CCPoint(k, k));
            child->setRotation(k * 3.0f);
            child->setAnchorPoint(CCPoint(0.5f, 0.5f));
            child->setContentSize(CCSize(10, 10));
            nodes[parent]->addChild(child, k % 3 - 1);
            child->release();
            nodes.push_back(child);
        }
    }
    const bool moveEveryNode = state.range(0) != 0;
    float x = 0;
    for (auto _ : state) {
        if (moveEveryNode) {
            x += 0.5f;
            for (CCNode* n : nodes) {
                n->setPositionX(x);
            }
        }
        root->visit();
    }
    state.counters["ns_per_node"] = nsPer(kCount);
    root->release();
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_VisitTree)->Arg(0)->Arg(1)->ArgNames({"moved"});

// A tree of kCount nodes, ten children per node, entering and leaving the stage
// (a screen shown and taken off): the cost of onEnter and onExit per node.
void BM_EnterExitTree(benchmark::State& state) {
    CCDirector::sharedDirector();
    CCNode* root = new CCNode();
    std::vector<CCNode*> nodes{root};
    for (size_t parent = 0; nodes.size() < (size_t)kCount; ++parent) {
        for (int k = 0; k < 10 && nodes.size() < (size_t)kCount; ++k) {
            CCNode* child = new CCNode();
            nodes[parent]->addChild(child, k % 3 - 1);
            child->release();
            nodes.push_back(child);
        }
    }
    for (auto _ : state) {
        root->onEnter();
        root->onExit();
    }
    state.counters["ns_per_node"] = nsPer(kCount);
    root->release();
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_EnterExitTree);

class Forever : public CCActionInterval {
public:
    bool isDone() override { return false; }
    void update(float t) override { progress = t; }
    float progress = 0;
};

void BM_ActionManagerUpdate(benchmark::State& state) {
    CCDirector::sharedDirector();
    CCActionManager* manager = new CCActionManager();
    std::vector<CCNode*> nodes;
    // Ten actions per node: many targets, and several actions per target.
    for (int i = 0; i < kCount / 10; ++i) {
        CCNode* node = new CCNode();
        for (int k = 0; k < 10; ++k) {
            Forever* action = new Forever();
            action->initWithDuration(1000.0f);
            manager->addAction(action, node, false);
            action->release();
        }
        nodes.push_back(node);
    }
    for (auto _ : state) {
        manager->update(1.0f / 60);
    }
    state.counters["ns_per_action"] = nsPer(kCount);
    manager->release();
    for (CCNode* node : nodes) {
        node->release();
    }
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_ActionManagerUpdate);

}  // namespace
