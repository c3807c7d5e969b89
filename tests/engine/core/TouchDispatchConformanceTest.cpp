// TouchDispatchConformanceTest.cpp: the touch order checked answer by answer
// when receivers change it during a dispatch: priorities changed, receivers
// registered and given a priority inside a call, layers changing their touch
// mode, two fingers through every phase; the dispatcher also runs against a
// plain model of its rules.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchDelegateProtocol.h"
#include "input/CCTouchDispatcher.h"
#include "input/CCTouchHandler.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "engine/core/support/FrameLoopFixture.h"

namespace {

// A receiver that logs the calls it gets and may act inside them.
class TouchLog : public CCObject, public CCTouchDelegate {
public:
    TouchLog(std::string name, Calls& log) : m_name(std::move(name)), m_log(log) {}
    // The plain answer, used only when neither claimFn nor claimsOnly is set.
    bool claims = true;
    int claimsOnly = -1;  // the one touch id it claims, when not -1
    std::function<bool()> claimFn;  // its answer to a began call, when set
    // Adds the touch id to single-touch entries: "began" becomes "began0". Set calls log their
    // count either way.
    bool logIds = false;
    // Runs inside the dispatcher's call, right after the entry is logged, so what it does to the
    // dispatcher happens in the middle of a dispatch.
    std::function<void()> onCall;

    bool ccTouchBegan(CCTouch* t, CCEvent*) override {
        // The answer is settled before onCall runs, so an action taken inside the call cannot
        // alter it. ModelDispatcher's callBegan hook keeps the same order.
        const bool claim = claimFn ? claimFn() : claimsOnly == -1 ? claims : t->getID() == claimsOnly;
        note("began" + id(t));
        return claim;
    }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { note("moved" + id(t)); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { note("ended" + id(t)); }
    void ccTouchCancelled(CCTouch* t, CCEvent*) override { note("cancelled" + id(t)); }
    void ccTouchesBegan(CCSet* t, CCEvent*) override { note("touchesBegan" + std::to_string(t->count())); }
    void ccTouchesMoved(CCSet* t, CCEvent*) override { note("touchesMoved" + std::to_string(t->count())); }
    void ccTouchesEnded(CCSet* t, CCEvent*) override { note("touchesEnded" + std::to_string(t->count())); }
    void ccTouchesCancelled(CCSet* t, CCEvent*) override { note("touchesCancelled" + std::to_string(t->count())); }

private:
    std::string id(CCTouch* t) const { return logIds ? std::to_string(t->getID()) : ""; }
    void note(const std::string& what) {
        m_log.push_back(m_name + "." + what);
        if (onCall) onCall();
    }
    std::string m_name;
    Calls& m_log;
};

// Drives a dispatcher of its own instead of the director's, so only the receivers a test registers
// are in its lists. The fixture owns the receivers made by make() and releases them at the end.
class TouchOrderTest : public FrameLoopTest {
protected:
    void SetUp() override {
        FrameLoopTest::SetUp();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
    }
    void TearDown() override {
        // The dispatcher goes first, while the receivers still in its lists are alive.
        dispatcher->release();
        for (TouchLog* r : receivers) r->release();
        FrameLoopTest::TearDown();
    }
    TouchLog* make(const std::string& name) {
        receivers.push_back(new TouchLog(name, log));
        return receivers.back();
    }
    // The set lives only for this one dispatch; the caller keeps its own reference to the touches
    // and can send them again.
    void dispatch(unsigned int phase, std::initializer_list<CCTouch*> touches) {
        CCSet* set = new CCSet();
        for (CCTouch* t : touches) set->addObject(t);
        dispatcher->dispatchTouches(set, nullptr, phase);
        set->release();
    }

    Calls log;
    CCTouchDispatcher* dispatcher = nullptr;
    std::vector<TouchLog*> receivers;
};

// A receiver that changes its priority inside its call (a menu whose item's
// handler moves the menu): every receiver still gets each touch once in this
// dispatch, in the order it began with; the new order serves the next one.
TEST_F(TouchOrderTest, APriorityChangedDuringADispatchSkipsAndRepeatsNoReceiver) {
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 1, 1);
    TouchLog* a = make("a");
    TouchLog* b = make("b");
    TouchLog* c = make("c");
    TouchLog* s1 = make("s1");
    TouchLog* s2 = make("s2");
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    dispatcher->addTargetedDelegate(c, 2, false);
    dispatcher->addStandardDelegate(s1, 0);
    dispatcher->addStandardDelegate(s2, 1);

    // Sorting at once would turn a, b, c into b, c, a while the walk stands at index 0. Index 1
    // would then be c: b would be skipped and a called twice. The sort therefore has to wait for
    // the end of the dispatch.
    a->onCall = [&] { dispatcher->setPriority(5, a); };
    s1->onCall = [&] { dispatcher->setPriority(5, s1); };
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"a.began", "b.began", "c.began", "s1.touchesBegan1", "s2.touchesBegan1"}));

    // Every claimer hears its touch end, also when one moves in its call.
    log.clear();
    a->onCall = nullptr;
    s1->onCall = nullptr;
    // The list is now b(1), c(2), a(5). Moving c to -1 at once would give c, b, a, and index 1
    // would be b again: c would never hear the end and would keep its claim. The claimed counts
    // below check for that.
    b->onCall = [&] { dispatcher->setPriority(-1, c); };
    dispatch(kCCTouchEnded, {touch});
    EXPECT_EQ(log, (Calls{"b.ended", "c.ended", "a.ended", "s2.touchesEnded1", "s1.touchesEnded1"}));
    for (TouchLog* r : {a, b, c}) {
        auto* handler = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(r));
        EXPECT_EQ(handler->getClaimedTouches()->count(), 0) << "a touch left claimed";
    }

    // The new order serves the next touch.
    log.clear();
    b->onCall = nullptr;
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"c.began", "b.began", "a.began", "s2.touchesBegan1", "s1.touchesBegan1"}));
    // Ends the three new claims before the touch is released.
    dispatch(kCCTouchCancelled, {touch});
    touch->release();
}


// Two fingers through every phase: a swallowing claimer of one, a claimer of
// the other that lets it through, and a standard receiver of what is left. A
// cancel ends the claims as an end does.
TEST_F(TouchOrderTest, EachPhaseReachesTheClaimersAndWhatIsLeftReachesTheRest) {
    // A set walks its touches in address order: touch 0 is the lower one.
    CCTouch* x = new CCTouch();
    CCTouch* y = new CCTouch();
    // The ids are given after the addresses are compared, so the id order is also the order in
    // which the set is walked.
    CCTouch* t0 = x < y ? x : y;
    CCTouch* t1 = x < y ? y : x;
    t0->setTouchInfo(0, 1, 1);
    t1->setTouchInfo(1, 2, 2);
    TouchLog* a = make("a");
    TouchLog* b = make("b");
    TouchLog* s = make("s");
    // a takes touch 0 and refuses touch 1; b keeps its default and claims whatever it is asked
    // about.
    a->claimsOnly = 0;
    for (TouchLog* r : {a, b, s}) r->logIds = true;
    dispatcher->addTargetedDelegate(b, 0, false);
    // Registered after b, yet asked first because -1 sorts before 0. Its swallow flag is what
    // keeps touch 0 from b and s.
    dispatcher->addTargetedDelegate(a, -1, true);
    dispatcher->addStandardDelegate(s, 0);

    struct Step {
        unsigned int phase;
        Calls calls;
    };
    // Began, traced: a claims and swallows 0, so b is not asked about it; a refuses 1, b claims it
    // without swallowing, and s gets a set of one. Moved and cancelled go only to the holder of a
    // claim. After the cancel nothing is claimed or swallowed, so s gets both touches.
    const Step steps[] = {
        {kCCTouchBegan, {"a.began0", "a.began1", "b.began1", "s.touchesBegan1"}},
        {kCCTouchMoved, {"a.moved0", "b.moved1", "s.touchesMoved1"}},
        {kCCTouchCancelled, {"a.cancelled0", "b.cancelled1", "s.touchesCancelled1"}},
        {kCCTouchMoved, {"s.touchesMoved2"}},  // nothing is claimed any more
        {kCCTouchEnded, {"s.touchesEnded2"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "phase " << step.phase);
        log.clear();
        // Every step sends both touches, so a touch that s does not count was swallowed in that
        // step, not left out by the test.
        CCSet* set = new CCSet();
        set->addObject(t0);
        set->addObject(t1);
        dispatcher->dispatchTouches(set, nullptr, step.phase);
        set->release();
        EXPECT_EQ(log, step.calls);
    }
    t0->release();
    t1->release();
}


// A layer that logs its touch calls and runs `onCall` inside them.
class ActingLayer : public CCLayer {
public:
    // Made with new and not through create(), so it has to run init() itself.
    ActingLayer(std::string name, Calls& log) : m_name(std::move(name)), m_log(log) { init(); }
    bool claims = false;
    std::function<void()> onCall;

    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        // onCall runs in here, before the answer is returned: a claim can thus be given by a layer
        // that has just changed its mode.
        note("began");
        return claims;
    }
    void ccTouchEnded(CCTouch*, CCEvent*) override { note("ended"); }
    void ccTouchesBegan(CCSet*, CCEvent*) override { note("touchesBegan"); }
    void ccTouchesEnded(CCSet*, CCEvent*) override { note("touchesEnded"); }

private:
    void note(const std::string& what) {
        m_log.push_back(m_name + "." + what);
        if (onCall) {
            // The action runs once. It is moved to a local that stays alive during the call, and
            // the member is cleared first, so a touch call that comes in meanwhile, or the next
            // dispatch, does not run it again. The explicit null is needed because a moved-from
            // function has no specified content.
            std::function<void()> call = std::move(onCall);
            onCall = nullptr;
            call();
        }
    }
    std::string m_name;
    Calls& m_log;
};

// A layer that changes its touch mode or priority inside its own touch call (a
// script's handler): the dispatcher serves it as the getters say from the next
// touch on, and a claim it holds still ends with it.
TEST_F(FrameLoopTest, ALayerChangingItsTouchSettingsInItsCallIsServedByThemNextTime) {
    // One row: the layer's starting mode and answer, the change it makes inside its first call,
    // the settings its getters must then show, and the log of the two dispatches that follow.
    struct Case {
        const char* name;
        int mode;
        bool claims;
        std::function<void(CCLayer*)> change;
        int wantMode, wantPriority;
        Calls endCalls;   // the end of the first touch
        Calls nextCalls;  // the next touch's began
    };
    // The layer meets a peer at -10 (targeted) and 5 (standard). At -20 the layer is heard before
    // the peer's targeted call, at 0 after it; as a standard receiver at 0 it comes before the
    // peer's 5. A layer that turns one by one during the began holds no claim, so it hears no end
    // for that touch.
    const Case cases[] = {
        {"priority raised", kCCTouchesOneByOne, true, [](CCLayer* l) { l->setTouchPriority(-20); },
         kCCTouchesOneByOne, -20, {"layer.ended"},
         {"layer.began", "peer.began", "peer.touchesBegan"}},
        {"to one by one", kCCTouchesAllAtOnce, false, [](CCLayer* l) { l->setTouchMode(kCCTouchesOneByOne); },
         kCCTouchesOneByOne, 0, {"peer.touchesEnded"},
         {"peer.began", "layer.began", "peer.touchesBegan"}},
        {"to all at once", kCCTouchesOneByOne, true, [](CCLayer* l) { l->setTouchMode(kCCTouchesAllAtOnce); },
         kCCTouchesAllAtOnce, 0, {"layer.touchesEnded", "peer.touchesEnded"},
         {"peer.began", "layer.touchesBegan", "peer.touchesBegan"}},
        {"to one by one at a priority", kCCTouchesAllAtOnce, false,
         [](CCLayer* l) {
             l->setTouchMode(kCCTouchesOneByOne);
             l->setTouchPriority(-20);
         },
         kCCTouchesOneByOne, -20, {"peer.touchesEnded"},
         {"layer.began", "peer.began", "peer.touchesBegan"}},
        {"there and back", kCCTouchesAllAtOnce, false,
         [](CCLayer* l) {
             // The two changes cancel out within one call, and the layer must still be served all
             // at once afterwards.
             l->setTouchMode(kCCTouchesOneByOne);
             l->setTouchMode(kCCTouchesAllAtOnce);
         },
         kCCTouchesAllAtOnce, 0, {"layer.touchesEnded", "peer.touchesEnded"},
         {"peer.began", "layer.touchesBegan", "peer.touchesBegan"}},
        {"switched off and on in another mode", kCCTouchesOneByOne, false,
         [](CCLayer* l) {
             // The mode changes while touches are off, so it is the switching on that has to
             // register the layer in the new mode.
             l->setTouchEnabled(false);
             l->setTouchMode(kCCTouchesAllAtOnce);
             l->setTouchEnabled(true);
         },
         kCCTouchesAllAtOnce, 0, {"layer.touchesEnded", "peer.touchesEnded"},
         {"peer.began", "layer.touchesBegan", "peer.touchesBegan"}},
    };
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    // runWithScene only sets the scene to come; this frame puts it in place. Layers added from
    // here on enter a running scene at once and so get registered with the dispatcher.
    frame();
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calls log;
        // The peer is both kinds of receiver: targeted at -10, letting touches
        // through, and standard.
        ActingLayer* peer = new ActingLayer("peer", log);
        peer->setTouchPriority(-10);
        peer->setTouchMode(kCCTouchesOneByOne);
        peer->setTouchEnabled(true);
        ActingLayer* layer = new ActingLayer("layer", log);
        layer->setTouchMode(c.mode);
        layer->claims = c.claims;
        layer->setTouchEnabled(true);
        scene->addChild(peer);
        scene->addChild(layer);
        CCTouchDelegate* peerDelegate = peer;
        // A second handler for the same peer, put straight into the standard list. It is appended
        // without sorting, which keeps the order because 5 lies behind the 0 of a layer that is
        // already there.
        CCStandardTouchHandler* peerStandard = CCStandardTouchHandler::handlerWithDelegate(peerDelegate, 5);
        dispatcher->getStandardHandlers()->addObject(peerStandard);

        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(0, 1, 1);
        CCSet* set = new CCSet();
        set->addObject(touch);
        // Fires in the first touch call the layer gets, ccTouchBegan or ccTouchesBegan depending
        // on the row's mode.
        layer->onCall = [&] { c.change(layer); };
        dispatcher->dispatchTouches(set, nullptr, kCCTouchBegan);
        EXPECT_EQ(layer->getTouchMode(), c.wantMode);
        EXPECT_EQ(layer->getTouchPriority(), c.wantPriority);
        // Drops the log of the first began; only the end of the touch and the next began are
        // compared.
        log.clear();
        dispatcher->dispatchTouches(set, nullptr, kCCTouchEnded);
        EXPECT_EQ(log, c.endCalls);

        log.clear();
        // A claim by the layer swallows the touch, as the first row's end shows, where the peer
        // hears nothing. Refusing here lets the next touch reach the peer too, so that the whole
        // order can be seen.
        layer->claims = false;
        dispatcher->dispatchTouches(set, nullptr, kCCTouchBegan);
        EXPECT_EQ(log, c.nextCalls);
        CCTouchHandler* handler = dispatcher->findHandler(static_cast<CCTouchDelegate*>(layer));
        ASSERT_NE(handler, nullptr);
        // The handler's class tells which list serves the layer. As a standard receiver it is
        // registered at 0, hence the fixed number in the priority check.
        EXPECT_EQ(dynamic_cast<CCTargetedTouchHandler*>(handler) != nullptr,
                  c.wantMode == kCCTouchesOneByOne);
        EXPECT_EQ(handler->getPriority(), c.wantMode == kCCTouchesOneByOne ? c.wantPriority : 0);
        dispatcher->dispatchTouches(set, nullptr, kCCTouchCancelled);

        // This handler was put in by hand, so it is taken out by hand before the peer leaves the
        // scene and is released.
        dispatcher->getStandardHandlers()->removeObject(peerStandard);
        scene->removeChild(layer, true);
        scene->removeChild(peer, true);
        layer->release();
        peer->release();
        set->release();
        touch->release();
    }
}




// A receiver registered during a dispatch (a popup's menu opened by a button's
// callback) and given its priority at once: the priority holds when the
// registration is made after the dispatch, as it does outside one.
TEST_F(TouchOrderTest, APriorityGivenToAReceiverRegisteredDuringADispatchHolds) {
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 1, 1);
    TouchLog* button = make("button");
    TouchLog* blocker = make("blocker");
    TouchLog* popup = make("popup");
    TouchLog* panel = make("panel");
    // Nobody claims, so the second began meets no claim left from the first and the touch can be
    // released without an end.
    button->claims = false;
    blocker->claims = false;
    popup->claims = false;
    panel->claims = false;
    dispatcher->addTargetedDelegate(button, 0, false);
    bool opened = false;
    // The button is called again by the second touch; the flag keeps it from registering the
    // others twice.
    button->onCall = [&] {
        if (opened) return;
        opened = true;
        dispatcher->addTargetedDelegate(blocker, -150, false);
        dispatcher->addTargetedDelegate(popup, -128, false);
        // popup is not in a list yet, only waiting to be added. Were this priority lost, it would
        // be added at -128 and come after blocker at -150; with -200 it comes first. panel checks
        // the same for a standard receiver, going from 5 to -1.
        dispatcher->setPriority(-200, popup);
        dispatcher->addStandardDelegate(panel, 5);
        dispatcher->setPriority(-1, panel);
    };
    dispatch(kCCTouchBegan, {touch});
    // Receivers registered inside the dispatch do not hear the touch that is under way.
    EXPECT_EQ(log, (Calls{"button.began"}));

    log.clear();
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"popup.began", "blocker.began", "button.began", "panel.touchesBegan1"}));
    EXPECT_EQ(dispatcher->findHandler(popup)->getPriority(), -200);
    EXPECT_EQ(dispatcher->findHandler(panel)->getPriority(), -1);
    touch->release();
}




// The dispatcher against a plain model of its rules: receivers that register,
// unregister, change priorities and clear everything from inside their calls,
// over many seeded runs. Priorities are all different, so that every order is
// the one the rules give.
class TouchModelRun {
public:
    // Everything random in a run comes from this one generator, so a seed names a run that can be
    // repeated exactly.
    explicit TouchModelRun(unsigned int seed) : m_random(seed) {}

    enum Kind { None, AddTargeted, AddStandard, Remove, SetPriority, RemoveAll };
    struct Action {
        Kind kind;
        int receiver;
        int priority;
        bool swallows;
    };

    // The roll is cut into bands of a hundred. Inside a call the shares are 55 none, 13 targeted,
    // 10 standard, 12 remove, 9 priority and 1 remove all. Outside, none shrinks to 30 and
    // targeted grows to 38; a roll of 40 is nothing inside but an addition outside.
    Action nextAction(bool inside) {
        const unsigned int roll = m_random() % 100;
        // The braces fix the order of the draws from left to right, and the fields are drawn
        // whatever the kind turns out to be.
        Action a{None, static_cast<int>(m_random() % kReceivers), freshPriority(), m_random() % 2 == 0};
        if (roll < (inside ? 55u : 30u)) a.kind = None;
        else if (roll < 68) a.kind = AddTargeted;
        else if (roll < 78) a.kind = AddStandard;
        else if (roll < 90) a.kind = Remove;
        else if (roll < 99) a.kind = SetPriority;
        else a.kind = RemoveAll;
        return a;
    }
    bool nextClaim() { return m_random() % 3 != 0; }
    // Gives 0 to n - 1; n must not be 0.
    unsigned int below(unsigned int n) { return m_random() % n; }

    static const int kReceivers = 6;

private:
    // Draws from -10000 to 10000 until a number is new to this run. Equal priorities would leave
    // the order to the sort, which is not stable, and the two sides could then differ without
    // either breaking a rule. The loop ends because a run needs about a thousand numbers at most:
    // 40 steps with one outer action and up to 24 calls each, against 20001 values.
    int freshPriority() {
        for (;;) {
            const int p = static_cast<int>(m_random() % 20001) - 10000;
            if (m_used.insert(p).second) return p;
        }
    }
    std::mt19937 m_random;
    std::set<int> m_used;
};

// The rules in plain containers. Two lists are kept in priority order, and while a dispatch runs
// (m_locked) they neither grow, shrink nor move: additions, removals, sorting and clearing are
// noted and carried out when the walk is over. Touches and receivers are plain indexes.
class ModelDispatcher {
public:
    struct Handler {
        int receiver;
        int priority;
        bool swallows;
        std::set<int> claimed;
    };

    std::function<void(const std::string&)> note;  // logs a call and runs the action it brings

    void add(bool targeted, int receiver, int priority, bool swallows) {
        if (m_locked) {
            // An addition made while the same receiver waits to be removed only cancels that
            // removal. The old handler stays with its old kind, priority and swallow flag: a
            // receiver at 10 that is removed and added again at 50 in one dispatch is still at 10.
            auto r = std::find(m_removes.begin(), m_removes.end(), receiver);
            if (r != m_removes.end()) {
                m_removes.erase(r);
                return;
            }
            m_adds.push_back({targeted, {receiver, priority, swallows, {}}});
            return;
        }
        insert(targeted ? m_targeted : m_standard, {receiver, priority, swallows, {}});
    }
    void remove(int receiver) {
        if (m_locked) {
            // The mirror case: a removal first takes back a waiting addition and then leaves the
            // lists alone. Only when no addition waits is the removal itself queued.
            for (auto it = m_adds.begin(); it != m_adds.end(); ++it) {
                if (it->second.receiver == receiver) {
                    m_adds.erase(it);
                    return;
                }
            }
            m_removes.push_back(receiver);
            return;
        }
        removeNow(receiver);
    }
    void setPriority(int priority, int receiver) {
        // The targeted list is searched first, so a receiver found in both lists has only its
        // targeted handler changed.
        Handler* h = find(m_targeted, receiver);
        if (h == nullptr) h = find(m_standard, receiver);
        if (h == nullptr) {
            if (m_locked) {
                // Not registered yet: the number goes into the waiting addition and is used when
                // that is carried out. Outside a dispatch nothing can be waiting, and the call has
                // no effect.
                for (auto& pending : m_adds) {
                    if (pending.second.receiver == receiver) pending.second.priority = priority;
                }
            }
            return;
        }
        if (h->priority == priority) return;
        // The new number is visible at once even inside a dispatch; only the place in the list
        // waits for the sort.
        h->priority = priority;
        if (m_locked) {
            m_toSort = true;
        } else {
            sort();
        }
    }
    void removeAll() {
        if (m_locked) {
            // Inside a dispatch the receivers are still served to the end of the walk. The
            // clearing comes last, so it also takes what was added in the same dispatch.
            m_toQuit = true;
        } else {
            m_targeted.clear();
            m_standard.clear();
        }
    }

    void dispatch(const std::vector<int>& touches, unsigned int phase) {
        // Indexed by the phase number, so the order of the words must follow began, moved, ended,
        // cancelled.
        static const char* const kOne[] = {"began", "moved", "ended", "cancelled"};
        static const char* const kSet[] = {"touchesBegan", "touchesMoved", "touchesEnded", "touchesCancelled"};
        m_locked = true;
        const size_t t = m_targeted.size();
        const size_t st = m_standard.size();
        // The working list only matters to standard receivers; with one kind of receiver missing,
        // a swallowed touch need not be taken out of it.
        const bool copied = t > 0 && st > 0;
        std::vector<int> working = touches;
        if (t > 0) {
            for (int touch : touches) {
                for (size_t i = 0; i < m_targeted.size(); ++i) {
                    bool claimed = false;
                    const int receiver = m_targeted[i].receiver;
                    if (phase == kCCTouchBegan) {
                        // This call logs and may run an action, yet index i still means the same
                        // handler afterwards, because the list does not change while locked.
                        claimed = callBegan(receiver, touch);
                        if (claimed) m_targeted[i].claimed.insert(touch);
                    } else if (m_targeted[i].claimed.count(touch) != 0) {
                        claimed = true;
                        note(std::to_string(receiver) + "." + kOne[phase] + std::to_string(touch));
                        // A move keeps the claim; an end and a cancel both drop it.
                        if (phase != kCCTouchMoved) m_targeted[i].claimed.erase(touch);
                    }
                    // A swallowed touch goes to no later targeted receiver, and it leaves the
                    // working list so that standard receivers do not count it. A claim without
                    // swallowing lets the walk go on.
                    if (claimed && m_targeted[i].swallows) {
                        if (copied) working.erase(std::find(working.begin(), working.end(), touch));
                        break;
                    }
                }
            }
        }
        // Standard receivers get one call for the whole remaining set, not one for each touch, and
        // none when everything was swallowed. Claims play no part here.
        if (st > 0 && !working.empty()) {
            for (size_t i = 0; i < m_standard.size(); ++i) {
                note(std::to_string(m_standard[i].receiver) + "." + kSet[phase] + std::to_string(working.size()));
            }
        }
        // The order from here on matters. Sorting comes before adding, since insert() finds its
        // place by counting and needs a sorted list. Removals come before additions, so a receiver
        // waiting in both queues ends up registered. Clearing comes last and wins over both.
        m_locked = false;
        if (m_toSort) {
            m_toSort = false;
            sort();
        }
        for (int receiver : m_removes) removeNow(receiver);
        m_removes.clear();
        for (auto& pending : m_adds) insert(pending.first ? m_targeted : m_standard, pending.second);
        m_adds.clear();
        if (m_toQuit) {
            m_toQuit = false;
            m_standard.clear();
            m_targeted.clear();
        }
    }

    std::function<bool(int, int)> callBegan;  // receiver, touch: claims

    // Receiver 2 at -30, swallowing and holding touches 0 and 1, beside standard receiver 4 at 7,
    // reads "T2@-30s{01} S4@7 ". describeDispatcher must build the same text to the last space, as
    // the two are compared as strings.
    std::string describe() const {
        std::string out;
        for (const Handler& h : m_targeted) {
            out += "T" + std::to_string(h.receiver) + "@" + std::to_string(h.priority) + (h.swallows ? "s" : "") + "{";
            for (int c : h.claimed) out += std::to_string(c);
            out += "} ";
        }
        for (const Handler& h : m_standard) out += "S" + std::to_string(h.receiver) + "@" + std::to_string(h.priority) + " ";
        return out;
    }

private:
    static Handler* find(std::vector<Handler>& list, int receiver) {
        for (Handler& h : list) {
            if (h.receiver == receiver) return &h;
        }
        return nullptr;
    }
    // Counts the smaller priorities to find the place: 3 goes to index 2 in a list of -5, 0, 8.
    // The loop runs over the whole list because the receiver may already be in it anywhere; then
    // nothing changes and the old handler stays.
    static void insert(std::vector<Handler>& list, const Handler& h) {
        size_t index = 0;
        for (const Handler& other : list) {
            if (other.priority < h.priority) ++index;
            if (other.receiver == h.receiver) return;
        }
        list.insert(list.begin() + static_cast<long>(index), h);
    }
    // Clears the receiver from both lists. One hit per list is enough, as insert() keeps a
    // receiver from entering a list twice, and the loop has to stop there because the erase
    // invalidates its iterator.
    void removeNow(int receiver) {
        for (std::vector<Handler>* list : {&m_standard, &m_targeted}) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                if (it->receiver == receiver) {
                    list->erase(it);
                    break;
                }
            }
        }
    }
    void sort() {
        for (std::vector<Handler>* list : {&m_targeted, &m_standard}) {
            std::sort(list->begin(), list->end(), [](const Handler& a, const Handler& b) { return a.priority < b.priority; });
        }
    }

    std::vector<Handler> m_targeted, m_standard;
    bool m_locked = false, m_toQuit = false, m_toSort = false;
    // The bool tells which list the waiting handler is meant for: true is targeted.
    std::vector<std::pair<bool, Handler>> m_adds;
    std::vector<int> m_removes;
};

// Describes the real dispatcher's lists as the model does.
std::string describeDispatcher(CCTouchDispatcher* dispatcher, const std::vector<CCObject*>& receivers,
                               const std::vector<CCTouch*>& touches) {
    auto indexOf = [&](CCTouchDelegate* d) {
        for (size_t i = 0; i < receivers.size(); ++i) {
            // A handler holds the delegate base of a receiver, whose address can differ from that
            // of the object base. The cast brings both to the same base before they are compared.
            if (dynamic_cast<CCTouchDelegate*>(receivers[i]) == d) return static_cast<int>(i);
        }
        return -1;
    };
    std::string out;
    CCArray* targeted = dispatcher->getTargetedHandlers();
    for (unsigned int i = 0; i < targeted->count(); ++i) {
        auto* h = static_cast<CCTargetedTouchHandler*>(targeted->objectAtIndex(i));
        out += "T" + std::to_string(indexOf(h->getDelegate())) + "@" + std::to_string(h->getPriority()) +
               (h->isSwallowsTouches() ? "s" : "") + "{";
        // Goes through the touches by index, so claims come out in rising order, as they do from
        // the model's std::set.
        for (size_t t = 0; t < touches.size(); ++t) {
            if (h->getClaimedTouches()->containsObject(touches[t])) out += std::to_string(t);
        }
        out += "} ";
    }
    CCArray* standard = dispatcher->getStandardHandlers();
    for (unsigned int i = 0; i < standard->count(); ++i) {
        auto* h = static_cast<CCTouchHandler*>(standard->objectAtIndex(i));
        out += "S" + std::to_string(indexOf(h->getDelegate())) + "@" + std::to_string(h->getPriority()) + " ";
    }
    return out;
}

// Both dispatchers get the same actions, claims and touches in lockstep, and after each step their
// logs and their lists must match. The seed and step in the failure message are enough to find the
// case again.
TEST_F(TouchOrderTest, TheDispatcherFollowsItsRulesWhateverReceiversDoInTheirCalls) {
    const int kReceivers = TouchModelRun::kReceivers;
    for (unsigned int seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TouchModelRun run(seed);
        CCTouchDispatcher* real = new CCTouchDispatcher();
        real->init();
        ModelDispatcher model;
        std::vector<TouchLog*> logs;
        std::vector<CCObject*> objects;
        Calls realLog, modelLog;
        for (int i = 0; i < kReceivers; ++i) {
            logs.push_back(new TouchLog(std::to_string(i), realLog));
            logs.back()->logIds = true;
            objects.push_back(logs.back());
        }
        // Touches, in the order a set walks them.
        std::vector<CCTouch*> touches;
        for (int i = 0; i < 3; ++i) touches.push_back(new CCTouch());
        // Sorted by address before the ids are given, so the model, which walks indexes upwards,
        // meets the touches in the order of the real set.
        std::sort(touches.begin(), touches.end());
        for (int i = 0; i < 3; ++i) touches[static_cast<size_t>(i)]->setTouchInfo(i, 0, 0);

        // The same action and claim, by call number, for both.
        std::vector<TouchModelRun::Action> actions;
        std::vector<bool> claims;
        // Filled on demand: whichever side asks first for call k draws the action, and the other
        // side reads the stored one. The real dispatcher runs first in each step, so the model
        // normally only reads.
        auto actionAt = [&](size_t k) {
            while (actions.size() <= k) actions.push_back(run.nextAction(true));
            return actions[k];
        };
        auto claimAt = [&](size_t k) {
            while (claims.size() <= k) claims.push_back(run.nextClaim());
            return claims[k];
        };
        auto applyReal = [&](const TouchModelRun::Action& a) {
            CCTouchDelegate* d = logs[static_cast<size_t>(a.receiver)];
            switch (a.kind) {
            case TouchModelRun::AddTargeted: real->addTargetedDelegate(d, a.priority, a.swallows); break;
            case TouchModelRun::AddStandard: real->addStandardDelegate(d, a.priority); break;
            case TouchModelRun::Remove: real->removeDelegate(d); break;
            case TouchModelRun::SetPriority: real->setPriority(a.priority, d); break;
            case TouchModelRun::RemoveAll: real->removeAllDelegates(); break;
            case TouchModelRun::None: break;
            }
        };
        auto applyModel = [&](const TouchModelRun::Action& a) {
            switch (a.kind) {
            case TouchModelRun::AddTargeted: model.add(true, a.receiver, a.priority, a.swallows); break;
            case TouchModelRun::AddStandard: model.add(false, a.receiver, a.priority, false); break;
            case TouchModelRun::Remove: model.remove(a.receiver); break;
            case TouchModelRun::SetPriority: model.setPriority(a.priority, a.receiver); break;
            case TouchModelRun::RemoveAll: model.removeAll(); break;
            case TouchModelRun::None: break;
            }
        };
        // Each side counts its own calls and began questions. If one side made a call too many,
        // its later actions would shift and the logs would drift apart.
        size_t realCalls = 0, modelCalls = 0, realBegans = 0, modelBegans = 0;
        for (TouchLog* l : logs) {
            l->onCall = [&] { applyReal(actionAt(realCalls++)); };
            l->claimFn = [&] { return claimAt(realBegans++); };
        }
        model.note = [&](const std::string& call) {
            modelLog.push_back(call);
            applyModel(actionAt(modelCalls++));
        };
        model.callBegan = [&](int receiver, int touch) {
            // Takes the claim before noting the call, in the order TouchLog does it.
            const bool claim = claimAt(modelBegans++);
            model.note(std::to_string(receiver) + ".began" + std::to_string(touch));
            return claim;
        };

        for (int step = 0; step < 40; ++step) {
            // Outside a dispatch.
            const TouchModelRun::Action outside = run.nextAction(false);
            applyReal(outside);
            applyModel(outside);
            // The phase is free, so moves and ends also arrive for touches that never began, or
            // that several receivers still hold from earlier steps.
            const unsigned int phase = run.below(4);
            std::vector<int> chosen;
            CCSet* set = new CCSet();
            for (int i = 0; i < 3; ++i) {
                // Touch 2 is put in when neither of the others was chosen, so a set is never
                // empty. The indexes are gathered in rising order, which is also the order of the
                // addresses.
                if (run.below(2) == 0 || (i == 2 && chosen.empty())) {
                    chosen.push_back(i);
                    set->addObject(touches[static_cast<size_t>(i)]);
                }
            }
            real->dispatchTouches(set, nullptr, phase);
            model.dispatch(chosen, phase);
            set->release();
            ASSERT_EQ(realLog, modelLog) << "step " << step << " phase " << phase;
            // Compares what the log cannot show yet: priorities, swallow flags and claims left
            // over after the deferred work. A difference thus appears in the step that made it,
            // not when a later touch runs into it.
            ASSERT_EQ(describeDispatcher(real, objects, touches), model.describe()) << "step " << step;
        }
        real->release();
        for (CCTouch* t : touches) t->release();
        for (TouchLog* l : logs) {
            // Both functions refer to local variables of this round, so they are cleared before
            // the test gives up its reference to the receiver.
            l->onCall = nullptr;
            l->claimFn = nullptr;
            l->release();
        }
        // Lets go of what this seed left autoreleased, and the push opens a new pool for the next
        // seed, so that the objects of 300 runs do not pile up.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}

}  // namespace
