// ActionManagerTest.cpp: the action base classes, CCSpeed, CCFollow and the action
// manager, including actions that change the manager while they are stepped.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"

#include "actions/CCAction.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base/CCSet.h"
#include "nodes/CCNode.h"
#include "support/ActionCopy.h"

namespace {

// Steps for a duration and logs what the manager does with it.
class Probe : public CCActionInterval {
public:
    // The probe is autoreleased and keeps a bare pointer to the log. Its destructor writes there
    // too, so the log has to outlive the probe, not just the last step.
    static Probe* create(float duration, std::vector<std::string>* log = nullptr, std::string name = "") {
        Probe* probe = new Probe();
        probe->initWithDuration(duration);
        probe->m_log = log;
        probe->m_name = std::move(name);
        probe->autorelease();
        return probe;
    }
    // The ".dead" line goes in before the hook runs, so a log shows the release ahead of whatever
    // the hook causes.
    ~Probe() override {
        if (m_log) {
            m_log->push_back(m_name + ".dead");
        }
        if (onDead) {
            onDead();
        }
    }
    // Logs before the base class steps, so the ".step" line stands ahead of what the hook, a stop
    // or a release adds in the same turn.
    void step(float dt) override {
        if (m_log) {
            m_log->push_back(m_name + ".step");
        }
        CCActionInterval::step(dt);
        if (onStep) {
            // The hook may clear onStep or have the manager drop this probe. Calling a local copy
            // keeps the callable and its captures alive until it returns.
            std::function<void()> f = onStep;
            f();
        }
    }
    void update(float t) override { lastT = t; }
    void stop() override {
        if (m_log) {
            m_log->push_back(m_name + ".stop");
        }
        // The base class finishes its own stop first, so the hook meets an action that is already
        // stopped.
        CCActionInterval::stop();
        if (onStop) {
            std::function<void()> f = onStop;
            f();
        }
    }
    // The reversed probe takes over the duration alone: it has no log and no hooks.
    // SpeedReverseAndCopy needs this to be non-null.
    CCFiniteTimeAction* reverse() override { return Probe::create(m_fDuration); }
    CCObject* copyWithZone(CCZone* pZone) override {
        return copyTestAction<Probe, CCActionInterval>(this, pZone);
    }

    // Progress runs from 0 to 1, so -1 tells a probe that was never stepped from one whose first
    // step reported 0.
    float lastT = -1;
    std::function<void()> onStep;
    std::function<void()> onStop;
    std::function<void()> onDead;

private:
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

// Runs a call when it goes, as a widget or a script handler kept by a node does
// when the node is freed.
class OnDead : public CCObject {
public:
    explicit OnDead(std::function<void()> f) : m_f(std::move(f)) {}
    // Runs when the last reference goes. Held as a node's user object, that is while the node
    // itself is being freed, in the middle of whatever the manager is doing.
    ~OnDead() override {
        if (m_f) {
            m_f();
        }
    }

private:
    std::function<void()> m_f;
};

// Compares whole lines. It suits the tests that ask whether a call happened at all; those that
// care about order compare the complete log.
bool logged(const std::vector<std::string>& log, const std::string& what) {
    for (const std::string& line : log) {
        if (line == what) {
            return true;
        }
    }
    return false;
}

// Gives each test a manager of its own, so the actions added to it advance just when the test
// calls update on it.
class ActionManagerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        manager = new CCActionManager();
    }
    void TearDown() override {
        // The manager lets go of its remaining targets and actions here, while what the base
        // fixture set up is still there. By now the test's locals are gone, so probes with a log
        // must have been removed earlier.
        manager->release();
        CoreTest::TearDown();
    }
    CCActionManager* manager = nullptr;
};

// The action is taken off while its own step is on the stack. "a.removed" ahead of "a.dead" shows
// the manager keeps it alive until the step returns, and "b.step" shows the walk does not skip the
// action that moves into its place.
TEST_F(ActionManagerTest, ActionRemovingItselfIsReleasedAfterItsStepAndTheNextStillRuns) {
    std::vector<std::string> log;
    CCNode* node = CCNode::create();
    Probe* a = Probe::create(10, &log, "a");
    Probe* b = Probe::create(10, &log, "b");
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    CCPoolManager::sharedPoolManager()->pop();  // the manager holds the actions alone
    // The pool has just dropped its reference, but the manager retains a node that has actions, so
    // the node is still alive here. This retain carries it past the removal of the last action.
    node->retain();
    a->onStep = [&] {
        manager->removeAction(a);
        log.push_back("a.removed");
    };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.step", "a.removed", "a.dead", "b.step"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
    // b writes to the log when it dies, so it has to go before the log does, not in TearDown.
    manager->removeAllActionsFromTarget(node);
    node->release();
}

// From the step, b is released at once and a when its turn ends, all in the first frame. From the
// stop it takes two frames: the first starts a's clock, the second finishes its zero duration.
TEST_F(ActionManagerTest, ActionRemovingAllOfItsTargetsActionsFromItsStepOrStop) {
    for (bool fromStop : {false, true}) {
        SCOPED_TRACE(fromStop ? "from stop" : "from step");
        std::vector<std::string> log;
        CCNode* node = new CCNode();
        Probe* a = Probe::create(fromStop ? 0.0f : 10.0f, &log, "a");
        Probe* b = Probe::create(10, &log, "b");
        manager->addAction(a, node, false);
        manager->addAction(b, node, false);
        // Without this the pool would still hold both probes, and the ".dead" lines would not
        // appear where the manager releases them.
        CCPoolManager::sharedPoolManager()->pop();
        (fromStop ? a->onStop : a->onStep) = [&] { manager->removeAllActionsFromTarget(node); };
        manager->update(0.1f);
        // Needed for the stop case, which ends in the second frame. In the step case it shows that
        // nothing is left to run.
        manager->update(0.1f);
        if (fromStop) {
            EXPECT_EQ(log, (std::vector<std::string>{"a.step", "b.step", "a.step", "a.stop", "b.dead", "a.dead"}));
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"a.step", "b.dead", "a.dead"}));
        }
        EXPECT_EQ(manager->getTargetCount(), 0u);
        // One reference is the test's own: the manager's retain on the node was given back exactly
        // once.
        EXPECT_EQ(node->retainCount(), 1u);
        node->release();
    }
}

// The first target's action, its stop, its release or the first node going
// changes the target the walk comes to next (and the one after).
TEST_F(ActionManagerTest, ReleasesDuringTheWalkMayChangeTheTargetsThatFollow) {
    // Four moments of a's last turn, each deeper in the manager's own clean-up: in the step, in
    // the stop, in the action's destructor, and in the release of the target node.
    enum When { kStep, kStop, kActionGoes, kNodeGoes };
    enum What { kRemoveAllOfNext, kRemoveNextsAction, kPauseNext, kResumeNext, kRemoveAll };
    for (When when : {kStep, kStop, kActionGoes, kNodeGoes}) {
        for (What what : {kRemoveAllOfNext, kRemoveNextsAction, kPauseNext, kResumeNext, kRemoveAll}) {
            SCOPED_TRACE(testing::Message() << "when " << when << ", what " << what);
            std::vector<std::string> log;
            CCNode* first = new CCNode();
            CCNode* next = new CCNode();
            CCNode* last = new CCNode();
            // A probe of 10 s cannot finish here, which leaves the step as the sole moment. The
            // other three moments need a to end, so it gets no duration.
            Probe* a = Probe::create(when == kStep ? 10.0f : 0.0f, &log, "a");
            Probe* b = Probe::create(10, &log, "b");
            manager->addAction(a, first, false);
            // The next target starts paused just for the resume case, so a "b.step" in the log can
            // come from nothing but the change itself.
            manager->addAction(b, next, what == kResumeNext);
            manager->addAction(Probe::create(10, &log, "c"), last, false);
            CCPoolManager::sharedPoolManager()->pop();  // the manager holds the actions alone
            manager->update(0.1f);  // a finishes in the next frame
            // Drops the lines of the first frame, in which b and c stepped normally, so the checks
            // below see the frame of the change alone.
            log.clear();

            std::function<void()> change = [&, what] {
                switch (what) {
                    case kRemoveAllOfNext: manager->removeAllActionsFromTarget(next); break;
                    case kRemoveNextsAction: manager->removeAction(b); break;
                    case kPauseNext: manager->pauseTarget(next); break;
                    case kResumeNext: manager->resumeTarget(next); break;
                    case kRemoveAll: manager->removeAllActions(); break;
                }
            };
            switch (when) {
                // The hook clears itself because a goes on stepping in the later update, when b
                // may already be freed. Probe::step runs a copy, so the lambda survives the
                // clearing.
                case kStep: a->onStep = [&] { a->onStep = nullptr; change(); }; break;
                case kStop: a->onStop = change; break;
                case kActionGoes: a->onDead = change; break;
                case kNodeGoes: {
                    OnDead* kept = new OnDead(change);
                    // The node retains its user object. With the test's reference to it dropped,
                    // freeing the node frees it too, and that runs the change.
                    first->setUserObject(kept);
                    kept->release();
                    first->release();  // the manager holds it alone
                    // Marks the node as no longer the test's, so the release at the end is skipped
                    // for it.
                    first = nullptr;
                    break;
                }
            }
            manager->update(0.1f);

            const bool nextRuns = what == kResumeNext;
            const bool lastRuns = what != kRemoveAll;
            EXPECT_EQ(logged(log, "b.step"), nextRuns);
            // The last target has its turn in the same frame even when the one before it was taken
            // off, unless everything was removed.
            EXPECT_EQ(logged(log, "c.step"), lastRuns);
            // A paused target keeps its action without stepping it, so pause and resume both leave
            // 1. The three kinds of removal leave 0.
            EXPECT_EQ(manager->numberOfRunningActionsInTarget(next), what == kPauseNext || nextRuns ? 1u : 0u);
            EXPECT_EQ(manager->numberOfRunningActionsInTarget(last), lastRuns ? 1u : 0u);
            // Walks the targets once more after the change, then clears them while the log still
            // exists for the probes' last lines.
            manager->update(0.1f);
            manager->removeAllActions();
            EXPECT_EQ(manager->getTargetCount(), 0u);
            EXPECT_EQ(next->retainCount(), 1u);
            EXPECT_EQ(last->retainCount(), 1u);
            if (first) {
                first->release();
            }
            next->release();
            last->release();
        }
    }
}

// Taking every action off when a target freed on the way takes the target after
// it off too (or all of them).
TEST_F(ActionManagerTest, RemovingAllActionsWhenAFreedTargetTakesOthersOff) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all" : "the next");
        CCNode* first = new CCNode();
        CCNode* next = new CCNode();
        CCNode* last = new CCNode();
        manager->addAction(Probe::create(10), first, false);
        manager->addAction(Probe::create(10), next, false);
        manager->addAction(Probe::create(10), last, false);
        CCPoolManager::sharedPoolManager()->pop();
        // Removing the first target's action frees the first node, which frees this object, which
        // calls back into the manager while removeAllActions is still walking its targets.
        OnDead* kept = new OnDead([&, all] {
            if (all) {
                manager->removeAllActions();
            } else {
                manager->removeAllActionsFromTarget(next);
            }
        });
        first->setUserObject(kept);
        kept->release();
        first->release();  // the manager holds it alone
        manager->removeAllActions();
        EXPECT_EQ(manager->getTargetCount(), 0u);
        // Exactly 1 on both nodes: a target taken off by the inner call must not be released again
        // by the outer one, nor be left retained.
        EXPECT_EQ(next->retainCount(), 1u);
        EXPECT_EQ(last->retainCount(), 1u);
        next->release();
        last->release();
    }
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedAndItsTargetReleasedAtTheEndOfItsTurn) {
    std::vector<std::string> log;
    CCNode* node = new CCNode();
    manager->addAction(Probe::create(0.15f, &log, "a"), node, false);
    CCPoolManager::sharedPoolManager()->pop();
    // The test's reference and the manager's. The manager's goes with the last action, which
    // brings the count back to 1 below.
    EXPECT_EQ(node->retainCount(), 2u);
    manager->update(0.1f);  // first step: progress 0
    manager->update(0.1f);  // 0.1 of 0.15
    EXPECT_EQ(manager->getTargetCount(), 1u);
    manager->update(0.1f);  // done
    EXPECT_EQ(log, (std::vector<std::string>{"a.step", "a.step", "a.step", "a.stop", "a.dead"}));
    EXPECT_EQ(manager->getTargetCount(), 0u);
    EXPECT_EQ(node->retainCount(), 1u);
    node->release();
}

// The paused flag belongs to the target and is set by the call that adds its first action. The
// second add passes false and changes nothing, so neither action steps.
TEST_F(ActionManagerTest, PausedTargetsWaitAndANewActionDoesNotUnpause) {
    CCNode* node = CCNode::create();
    Probe* a = Probe::create(10);
    manager->addAction(a, node, true);
    manager->addAction(Probe::create(10), node, false);
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(a->lastT, -1);
    EXPECT_TRUE(manager->isTargetPaused(node));

    // The set lists the targets this call paused. The node was paused already, so the set is empty
    // and resuming it must leave the node as it was.
    CCSet* paused = manager->pauseAllRunningActions();
    EXPECT_EQ(paused->count(), 0);
    manager->resumeTargets(paused);
    EXPECT_TRUE(manager->isTargetPaused(node));

    manager->resumeTarget(node);
    manager->update(0.1f);
    // The clock did not run during the pause: the first step after it reports progress 0, not the
    // 0.1 s that went by.
    EXPECT_FLOAT_EQ(a->lastT, 0);
    CCSet* now = manager->pauseAllRunningActions();
    EXPECT_TRUE(now->containsObject(node));
    manager->resumeTargets(now);
    EXPECT_FALSE(manager->isTargetPaused(node));
    manager->removeAllActions();
}

// Both nodes carry an action with tag 7, so a lookup or removal that ignored the target would find
// the wrong one.
TEST_F(ActionManagerTest, TagsAndOriginalTargets) {
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    Probe* onFirst = Probe::create(10);
    onFirst->setTag(7);
    manager->addAction(onFirst, first, false);
    Probe* onSecond = Probe::create(10);
    onSecond->setTag(7);
    manager->addAction(onSecond, second, false);

    EXPECT_EQ(manager->getActionByTag(7, first), onFirst);
    EXPECT_EQ(manager->getActionByTag(8, first), nullptr);
    // This node was never given an action, so the manager has no record of it and answers null.
    EXPECT_EQ(manager->getActionByTag(7, CCNode::create()), nullptr);
    manager->removeActionByTag(7, second);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(second), 0u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(first), 1u);
    EXPECT_EQ(onFirst->getOriginalTarget(), first);

    // A copy keeps the tag.
    CCAction* copy = static_cast<CCAction*>(onFirst->copy());
    EXPECT_EQ(copy->getTag(), 7);
    // copy() hands over a reference of its own, unlike create(), so the test has to release it.
    copy->release();
    manager->removeAllActions();
}

// A second add on the same node, an add on another node, a null action and a null target are all
// ignored, and the probe keeps its first target.
TEST_F(ActionManagerTest, AnActionAlreadyRunningIsRefused) {
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    Probe* probe = Probe::create(10);
    manager->addAction(probe, a, false);
    manager->addAction(probe, a, false);
    manager->addAction(probe, b, false);
    manager->addAction(nullptr, a, false);
    manager->addAction(Probe::create(1), nullptr, false);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 0u);
    EXPECT_EQ(probe->getTarget(), a);

    // Once removed, it may run again.
    manager->removeAction(probe);
    // The pool has not been popped and still holds the probe, which keeps it alive between its
    // removal and this add.
    manager->addAction(probe, b, false);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 1u);
    manager->removeAllActions();
}

// Both additions come while the manager is stepping: one to the target being walked, one to a
// target it did not have yet. Each is reached before the pass ends.
TEST_F(ActionManagerTest, ActionsAddedDuringThePassRunInTheSamePass) {
    std::vector<std::string> log;
    CCNode* node = CCNode::create();
    CCNode* other = CCNode::create();
    Probe* a = Probe::create(10, &log, "a");
    manager->addAction(a, node, false);
    a->onStep = [&] {
        a->onStep = nullptr;
        manager->addAction(Probe::create(10, &log, "same"), node, false);
        manager->addAction(Probe::create(10, &log, "other"), other, false);
    };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.step", "same.step", "other.step"}));
    manager->removeAllActions();
    CCPoolManager::sharedPoolManager()->pop();  // the probes log until they go
}

// The watcher has the earliest priority left to game code. It reads the probe's progress in its
// update: 0 means the action stepped first, -1 that it had not stepped.
TEST_F(ActionManagerTest, DirectorsManagerStepsBeforeEveryOtherUpdate) {
    class Watcher : public CCNode {
    public:
        void update(float) override { seen = probe->lastT; }
        Probe* probe = nullptr;
        // Neither 0 nor the probe's -1, so an update that never ran cannot pass for one that ran
        // too early.
        float seen = -2;
    };
    Watcher* watcher = new Watcher();
    watcher->probe = Probe::create(1);
    // A node that has not entered keeps its update and its actions paused, so this comes before
    // the tick.
    watcher->onEnter();
    watcher->scheduleUpdateWithPriority(kCCPriorityNonSystemMin);
    watcher->runAction(watcher->probe);
    tick(0.1f);
    EXPECT_FLOAT_EQ(watcher->seen, 0);  // the action had stepped already
    watcher->onExit();
    watcher->cleanup();
    watcher->release();
}

// The inner action lasts 1 s and gets the frame time multiplied by the speed. At speed 2 a frame
// of 0.1 s counts 0.2, so five frames after the first finish it.
TEST_F(ActionManagerTest, SpeedScalesItsInnerAction) {
    struct Case {
        float speed;
        int framesToFinish;  // frames of 0.1 s after the first
    };
    const Case cases[] = {{1.0f, 10}, {2.0f, 5}, {0.5f, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CCNode* node = CCNode::create();
        Probe* inner = Probe::create(1.0f);
        CCSpeed* speed = CCSpeed::create(inner, c.speed);
        manager->addAction(speed, node, false);
        manager->update(0.1f);
        for (int i = 0; i < c.framesToFinish - 1; ++i) {
            manager->update(0.1f);
        }
        EXPECT_FALSE(speed->isDone());
        // Slightly over 0.1 s, so rounding in the sums cannot leave the action just short. At
        // speed 0.5 it has 19 times 0.05, or 0.95, and 0.055 more gives 1.005.
        manager->update(0.11f);
        EXPECT_TRUE(speed->isDone() || manager->numberOfRunningActionsInTarget(node) == 0);
        manager->removeAllActions();
    }

    CCNode* node = CCNode::create();
    Probe* inner = Probe::create(1.0f);
    CCSpeed* frozen = CCSpeed::create(inner, 0);
    manager->addAction(frozen, node, false);
    for (int i = 0; i < 50; ++i) {
        manager->update(0.1f);
    }
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0);
    frozen->setSpeed(100);
    // At speed 0, 50 frames added nothing. At speed 100 this single frame counts 10 s, well past
    // the duration of 1 s.
    manager->update(0.1f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(CCSpeed::create(nullptr, 1), nullptr);
}

TEST_F(ActionManagerTest, SpeedReverseAndCopy) {
    CCSpeed* speed = CCSpeed::create(Probe::create(2.0f), 3.0f);
    speed->setTag(4);
    CCSpeed* reversed = speed->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 3.0f);

    // A plain interval action has no reverse, so there is nothing to wrap and the speed action
    // answers null as well.
    CCSpeed* noReverse = CCSpeed::create(CCActionInterval::create(2.0f), 3.0f);
    EXPECT_EQ(noReverse->reverse(), nullptr);

    CCSpeed* copy = static_cast<CCSpeed*>(speed->copy());
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_FLOAT_EQ(copy->getSpeed(), 3.0f);
    ASSERT_NE(copy->getInnerAction(), nullptr);
    // The copy needs an inner action of its own: with a shared one, both would advance the same
    // clock.
    EXPECT_NE(copy->getInnerAction(), speed->getInnerAction());
    EXPECT_FLOAT_EQ(copy->getInnerAction()->getDuration(), 2.0f);
    copy->release();
}

class FollowTest : public ActionManagerTest {
protected:
    void SetUp() override {
        ActionManagerTest::SetUp();
        // Fixes the window so that its centre is (240, 160), the numbers the follow tests count
        // with.
        CCDirector::sharedDirector()->setWinSize(CCSize(480, 320));
    }
};

// The layer moves by the centre minus the hero's position: 240 - 1000 = -760 across and 160 + 50 =
// 210 up.
TEST_F(FollowTest, WithoutBoundaryTheTargetCentresTheFollowedNode) {
    CCNode* layer = CCNode::create();
    CCNode* hero = CCNode::create();
    layer->addChild(hero);
    hero->setPosition(CCPoint(1000, -50));
    hero->onEnter();  // a follow ends when its node leaves the stage
    CCFollow* follow = CCFollow::create(hero);
    EXPECT_FALSE(follow->isBoundarySet());
    manager->addAction(follow, layer, false);
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(layer->getPosition().x, 240 - 1000);
    EXPECT_FLOAT_EQ(layer->getPosition().y, 160 + 50);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(layer), 1u);
    hero->onExit();
    manager->update(0.1f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(layer), 0u);
}

// A world of 1000 in a window of 480x320 lets the layer go from -520 to 0 across and from -680 to
// 0 up. A hero at 5000 asks for -4760 and gets -520; at 0 he asks for 240 and gets 0.
TEST_F(FollowTest, BoundaryClampsAndASmallWorldNeverMoves) {
    CCNode* layer = CCNode::create();
    CCNode* hero = CCNode::create();
    hero->setPosition(CCPoint(5000, 5000));
    hero->onEnter();
    CCFollow* follow = CCFollow::create(hero, CCRect(0, 0, 1000, 1000));
    EXPECT_TRUE(follow->isBoundarySet());
    manager->addAction(follow, layer, false);
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(layer->getPosition().x, -(1000 - 480));
    EXPECT_FLOAT_EQ(layer->getPosition().y, -(1000 - 320));
    hero->setPosition(CCPoint(0, 0));
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(layer->getPosition().x, 0);
    EXPECT_FLOAT_EQ(layer->getPosition().y, 0);
    manager->removeAllActions();

    CCNode* fixed = CCNode::create();
    fixed->setPosition(CCPoint(7, 7));
    // This world is smaller than the window both ways, so there is no range to scroll in and the
    // layer stays where it was put.
    manager->addAction(CCFollow::create(hero, CCRect(0, 0, 400, 300)), fixed, false);
    hero->setPosition(CCPoint(123, 456));
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(fixed->getPosition().x, 7);
    manager->removeAllActions();
    hero->onExit();
}

// The hero never enters the stage. The follow still places the layer in its one step, and the
// manager finds it done right after.
TEST_F(FollowTest, ACopyFollowsTheSameNodeWithinTheSameBoundary) {
    CCNode* hero = CCNode::create();
    CCFollow* follow = CCFollow::create(hero, CCRect(0, 0, 1000, 1000));
    follow->setTag(3);
    CCFollow* copy = static_cast<CCFollow*>(follow->copy());
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_EQ(copy->getFollowedNode(), hero);
    EXPECT_TRUE(copy->isBoundarySet());

    CCNode* layer = CCNode::create();
    hero->setPosition(CCPoint(5000, 5000));
    manager->addAction(copy, layer, false);
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(layer->getPosition().x, -(1000 - 480));
    copy->release();
    // Not running followed node: the follow is done and leaves.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(layer), 0u);
}

}  // namespace
