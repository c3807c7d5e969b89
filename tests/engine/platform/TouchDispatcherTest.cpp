// TouchDispatcherTest.cpp: claiming, swallowing, priorities and deferred registrations of
// the touch dispatcher, and the GL view's five tracked touches.
#include <functional>

#include "PlatformTestSupport.h"
#include "base/CCArray.h"
#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "input/CCTouchHandler.h"

namespace {

// Writes each touch callback it receives into a shared log as one string, such as "menu.began0" or
// "std.touchesBegan5", so a test can compare the whole order of calls at once. It takes both kinds
// of callback, so the same type can be registered as a targeted or as a standard delegate. The
// fixtures below create recorders, send touches through the dispatcher, directly or by way of a GL
// view, and then compare the log.
class Recorder : public CCObject, public CCTouchDelegate {
public:
    // The log is held by reference and must outlive the recorder; the fixture's own log does,
    // since the recorders are released in TearDown.
    Recorder(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}

    // The answer given to a began touch. It is read after onBegan has run, so the hook can still
    // change it for the very touch being offered.
    bool claims = true;
    std::function<void()> onBegan;
    // The set of the last set call (valid only inside it) and its touches.
    CCSet* lastSet = nullptr;
    // A copy of the touch's number and place, taken during the call, so it can be checked after
    // the set is gone or the touch has moved on.
    struct Seen {
        int id;
        CCPoint inView;
    };
    std::vector<Seen> lastTouches;

    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        m_log.add(m_name + ".began" + std::to_string(touch->getID()));
        if (onBegan) onBegan();
        return claims;
    }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override {
        m_log.add(m_name + ".moved" + std::to_string(touch->getID()));
    }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override {
        m_log.add(m_name + ".ended" + std::to_string(touch->getID()));
    }
    void ccTouchCancelled(CCTouch* touch, CCEvent*) override {
        m_log.add(m_name + ".cancelled" + std::to_string(touch->getID()));
    }
    void ccTouchesBegan(CCSet* touches, CCEvent*) override { record("Began", touches); }
    void ccTouchesMoved(CCSet* touches, CCEvent*) override { record("Moved", touches); }
    void ccTouchesEnded(CCSet* touches, CCEvent*) override { record("Ended", touches); }
    void ccTouchesCancelled(CCSet* touches, CCEvent*) override { record("Cancelled", touches); }

private:
    // Adds one entry for the whole set, ending in its size, so an empty set would show as 0. Only
    // the touches of the latest call are kept.
    void record(const char* phase, CCSet* touches) {
        lastSet = touches;
        lastTouches.clear();
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            CCTouch* touch = static_cast<CCTouch*>(*it);
            lastTouches.push_back({touch->getID(), touch->getLocationInView()});
        }
        m_log.add(m_name + ".touches" + phase + std::to_string(touches->count()));
    }

    std::string m_name;
    CallLog& m_log;
};

// Runs the dispatcher without a view or a window: the touches are made by hand and handed straight
// to it.
class TouchDispatcherTest : public PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        touch0 = new CCTouch();
        touch0->setTouchInfo(0, 10, 20);
        touch1 = new CCTouch();
        touch1->setTouchInfo(1, 30, 40);
    }
    // The dispatcher goes first, while the recorders its handlers may still refer to are alive
    // through the fixture's own references.
    void TearDown() override {
        dispatcher->release();
        touch0->release();
        touch1->release();
        for (Recorder* r : recorders) r->release();
        PoolTest::TearDown();
    }

    // The reference from new stays with the fixture until TearDown, so a recorder that the
    // dispatcher has dropped can still be asked what it saw.
    Recorder* make(const std::string& name) {
        Recorder* r = new Recorder(name, log);
        recorders.push_back(r);
        return r;
    }

    // Gives up its set after the call, so a recorder's lastSet must not be followed afterwards.
    // Tests that compare the set itself build their own.
    void dispatch(unsigned int phase, std::initializer_list<CCTouch*> touches) {
        CCSet* set = new CCSet();
        for (CCTouch* t : touches) set->addObject(t);
        dispatcher->dispatchTouches(set, nullptr, phase);
        set->release();
    }

    CallLog log;
    CCTouchDispatcher* dispatcher = nullptr;
    CCTouch* touch0 = nullptr;
    CCTouch* touch1 = nullptr;
    std::vector<Recorder*> recorders;
};

using Calls = std::vector<std::string>;

// The layer is registered before the menu and still hears nothing, so it is the priority and not
// the order of registration that puts the menu first.
TEST_F(TouchDispatcherTest, SwallowingClaimerHidesTheTouchFromLaterHandlers) {
    Recorder* menu = make("menu");
    Recorder* layer = make("layer");
    Recorder* standard = make("std");
    dispatcher->addTargetedDelegate(layer, 0, true);
    dispatcher->addTargetedDelegate(menu, kCCMenuHandlerPriority, true);
    dispatcher->addStandardDelegate(standard, 0);

    dispatch(kCCTouchBegan, {touch0});
    dispatch(kCCTouchMoved, {touch0});
    dispatch(kCCTouchEnded, {touch0});
    EXPECT_EQ(log.calls, (Calls{"menu.began0", "menu.moved0", "menu.ended0"}));
}

TEST_F(TouchDispatcherTest, ClaimWithoutSwallowLetsOthersSeeTheTouch) {
    Recorder* first = make("a");
    Recorder* second = make("b");
    Recorder* standard = make("std");
    dispatcher->addTargetedDelegate(first, -1, false);
    dispatcher->addTargetedDelegate(second, 0, false);
    dispatcher->addStandardDelegate(standard, 0);

    dispatch(kCCTouchBegan, {touch0});
    // The standard delegate's set still holds the touch, hence the 1, although two handlers have
    // claimed it.
    EXPECT_EQ(log.calls, (Calls{"a.began0", "b.began0", "std.touchesBegan1"}));
}

TEST_F(TouchDispatcherTest, OnlyClaimersReceiveTheLaterPhasesAndClaimsEndWithTheTouch) {
    Recorder* claimer = make("c");
    Recorder* passer = make("p");
    passer->claims = false;
    dispatcher->addTargetedDelegate(claimer, 0, false);
    dispatcher->addTargetedDelegate(passer, 1, false);

    // Taken before the first dispatch; the set made there drops its own reference again, so any
    // difference seen later comes from the claim.
    const unsigned int unclaimed = touch0->retainCount();
    dispatch(kCCTouchBegan, {touch0});
    // The cast holds because this delegate was registered as a targeted one. The pointer stays
    // good through the test, as the claimer is never removed.
    CCTargetedTouchHandler* handler =
        static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(claimer));
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->getClaimedTouches()->containsObject(touch0));
    EXPECT_EQ(touch0->retainCount(), unclaimed + 1);  // the claim keeps the touch

    dispatch(kCCTouchMoved, {touch0});
    // Cancelling ends a claim just as a lifted finger does: the claimer is told, then the touch
    // leaves its claimed set.
    dispatch(kCCTouchCancelled, {touch0});
    EXPECT_EQ(log.calls, (Calls{"c.began0", "p.began0", "c.moved0", "c.cancelled0"}));
    EXPECT_FALSE(handler->getClaimedTouches()->containsObject(touch0));
    EXPECT_EQ(touch0->retainCount(), unclaimed);  // and lets go of it at the end
}

// The lower number is served first: -3 comes before 5 though it was registered last. A, B and C
// share priority 5 and are served in reverse order of their registration.
TEST_F(TouchDispatcherTest, PrioritiesAscendAndEqualPrioritiesServeTheNewestFirst) {
    for (const char* name : {"A", "B", "C"}) {
        Recorder* r = make(name);
        r->claims = false;
        dispatcher->addTargetedDelegate(r, 5, false);
    }
    Recorder* early = make("early");
    early->claims = false;
    dispatcher->addTargetedDelegate(early, -3, false);
    dispatch(kCCTouchBegan, {touch0});
    EXPECT_EQ(log.calls, (Calls{"early.began0", "C.began0", "B.began0", "A.began0"}));
}

TEST_F(TouchDispatcherTest, RegistrationsMadeDuringADispatchWaitForItsEnd) {
    Recorder* self = make("self");
    Recorder* added = make("added");
    Recorder* readded = make("readded");
    self->claims = false;
    readded->claims = false;
    dispatcher->addTargetedDelegate(readded, 7, false);
    dispatcher->addTargetedDelegate(self, 0, false);
    // With two touches this hook runs twice in one dispatch, so each request is made twice; the
    // end result must still be a single registration of each delegate.
    self->onBegan = [&] {
        dispatcher->removeDelegate(self);
        dispatcher->addTargetedDelegate(added, -10, false);
        // Removed and re-added in one dispatch: stays with its first priority.
        dispatcher->removeDelegate(readded);
        dispatcher->addTargetedDelegate(readded, -20, false);
    };

    dispatch(kCCTouchBegan, {touch0, touch1});
    // The remover is still served for the second touch; the new one is not served yet.
    EXPECT_EQ(log.calls, (Calls{"self.began0", "readded.began0", "self.began1", "readded.began1"}));
    EXPECT_FALSE(dispatcher->isLocked());

    log.clear();
    self->onBegan = nullptr;
    added->claims = false;
    dispatch(kCCTouchBegan, {touch0});
    // The order proves the kept priority: at -20 the re-added one would come before the new one at
    // -10, at 7 it comes after.
    EXPECT_EQ(log.calls, (Calls{"added.began0", "readded.began0"}));
    EXPECT_EQ(dispatcher->findHandler(self), nullptr);
    EXPECT_EQ(dispatcher->findHandler(readded)->getPriority(), 7);
}

TEST_F(TouchDispatcherTest, RemoveAllDuringADispatchAppliesAfterIt) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    a->claims = false;
    b->claims = false;
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    // Asked for by the first handler, yet the second one is still served in this dispatch; the
    // list is empty only once it is over.
    a->onBegan = [&] { dispatcher->removeAllDelegates(); };
    dispatch(kCCTouchBegan, {touch0});
    EXPECT_EQ(log.calls, (Calls{"a.began0", "b.began0"}));
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 0u);
}

TEST_F(TouchDispatcherTest, StandardHandlersGetTheVerySetWhenAloneAndACopyOtherwise) {
    Recorder* standard = make("std");
    dispatcher->addStandardDelegate(standard, 0);
    // An autoreleased set that lives on after the dispatch, so its address can be compared with
    // the one the delegate received.
    CCSet* set = CCSet::create();
    set->addObject(touch0);
    set->addObject(touch1);
    dispatcher->dispatchTouches(set, nullptr, kCCTouchBegan);
    EXPECT_EQ(standard->lastSet, set);

    // With a targeted handler too, the standard one gets a copy, without what was swallowed.
    Recorder* swallower = make("sw");
    swallower->onBegan = [&] { swallower->claims = !swallower->claims; };  // claims every other
    // The hook flips this before it is read: the first touch offered is claimed and swallowed, the
    // second refused. One touch is left for the standard delegate, whichever of the two came
    // first.
    swallower->claims = false;
    dispatcher->addTargetedDelegate(swallower, 0, true);
    dispatcher->dispatchTouches(set, nullptr, kCCTouchBegan);
    EXPECT_NE(standard->lastSet, set);
    EXPECT_EQ(standard->lastTouches.size(), 1u);
    EXPECT_EQ(set->count(), 2);  // the caller's set is left alone
}

TEST_F(TouchDispatcherTest, SwitchedOffDispatchDropsTouches) {
    Recorder* r = make("r");
    dispatcher->addTargetedDelegate(r, 0, false);
    dispatcher->setDispatchEvents(false);
    CCSet* set = CCSet::create();
    set->addObject(touch0);
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_TRUE(log.calls.empty());
    dispatcher->setDispatchEvents(true);
    // The earlier touch was dropped and not kept for later: after switching on again the log holds
    // a single began.
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(log.calls, (Calls{"r.began0"}));
}

TEST_F(TouchDispatcherTest, SetPriorityResortsAndIgnoresUnknownDelegates) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    Recorder* stranger = make("stranger");
    a->claims = false;
    b->claims = false;
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 10, false);
    dispatcher->setPriority(5, stranger);  // not registered: nothing happens
    // Moves a from 0 to 20, behind b at 10, so the next dispatch serves b first.
    dispatcher->setPriority(20, a);
    dispatch(kCCTouchBegan, {touch0});
    EXPECT_EQ(log.calls, (Calls{"b.began0", "a.began0"}));
    EXPECT_EQ(dispatcher->findHandler(stranger), nullptr);
}

TEST_F(TouchDispatcherTest, DuplicatesAreIgnoredAndHandlersKeepDelegatesAlive) {
    Recorder* r = make("r");
    const unsigned int before = r->retainCount();
    dispatcher->addTargetedDelegate(r, 0, false);
    // The second registration changes nothing, neither the priority nor the swallowing. Its unused
    // handler holds the delegate until the pool is emptied, so the pool is popped before the
    // counts are read, and a new one pushed in its place.
    dispatcher->addTargetedDelegate(r, -5, true);
    CCPoolManager::sharedPoolManager()->pop();  // drop the autoreleased spare handler
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 1u);
    EXPECT_EQ(r->retainCount(), before + 1);
    dispatcher->removeDelegate(r);
    dispatcher->removeDelegate(nullptr);
    EXPECT_EQ(r->retainCount(), before);
}

// The GL view's side: five tracked touches in design coordinates.
class TrackedTouchesTest : public TouchDispatcherTest {
protected:
    // Fills in the view's window and GL functions with empty ones, so that the touch tracking runs
    // without a context.
    struct View : CCEGLViewProtocol {
        void end() override {}
        bool isOpenGLReady() override { return true; }
        void swapBuffers() override {}
        void setIMEKeyboardState(bool) override {}
    };

    // Sees what the view hands over, then passes it on.
    struct Tap : EGLTouchDelegate {
        CallLog* log = nullptr;
        EGLTouchDelegate* next = nullptr;
        void touchesBegan(CCSet* t, CCEvent* e) override { next->touchesBegan(t, e); }
        void touchesMoved(CCSet* t, CCEvent* e) override { next->touchesMoved(t, e); }
        // Logs before passing on, so "view.ended" stands ahead of the delegate's own entry, and a
        // call with an empty set can be told from no call at all.
        void touchesEnded(CCSet* t, CCEvent* e) override {
            log->add("view.ended" + std::to_string(t->count()));
            next->touchesEnded(t, e);
        }
        void touchesCancelled(CCSet* t, CCEvent* e) override { next->touchesCancelled(t, e); }
    };

    void SetUp() override {
        TouchDispatcherTest::SetUp();
        // The touch slots are shared by all views and outlast a test, so they are emptied before
        // and after each one.
        CCEGLViewProtocol::resetTouchSlots();
        view.setFrameSize(1024, 768);
        // Show-all takes the smaller scale: 1024 / 480 = 2.1333 against 768 / 320 = 2.4. The
        // picture is then 682.67 pixels high, which leaves a bar of 42.67 above and below and none
        // at the sides.
        view.setDesignResolutionSize(480, 320, kResolutionShowAll);
        tap.log = &log;
        tap.next = dispatcher;
        view.setTouchDelegate(&tap);
    }
    void TearDown() override {
        CCEGLViewProtocol::resetTouchSlots();
        TouchDispatcherTest::TearDown();
    }

    View view;
    Tap tap;
};

TEST_F(TrackedTouchesTest, TouchesArriveInDesignUnitsAndASixthFingerIsNeverReported) {
    Recorder* standard = make("std");
    dispatcher->addStandardDelegate(standard, 0);
    // The ids are the platform's own and need not be small; the touches reported for them are
    // numbered by slot, 0 to 4.
    int ids[6] = {101, 102, 103, 104, 105, 106};
    float xs[6] = {0, 100, 200, 300, 400, 512};
    float ys[6] = {42.666656f, 100, 200, 300, 400, 384};
    view.handleTouchesBegin(6, ids, xs, ys);
    EXPECT_EQ(log.calls, (Calls{"std.touchesBegan5"}));
    EXPECT_EQ(CCEGLViewProtocol::liveTouchCount(), 5);

    // The sixth finger's moves and end reach nobody.
    log.clear();
    view.handleTouchesMove(1, &ids[5], &xs[5], &ys[5]);
    EXPECT_TRUE(log.calls.empty());
    view.handleTouchesEnd(1, &ids[5], &xs[5], &ys[5]);
    EXPECT_EQ(log.calls, (Calls{"view.ended0"}));  // ended is called, with nothing

    // A finger that lifts frees its slot; the next finger takes the lowest free one.
    float x = 256;
    float y = 384;
    view.handleTouchesEnd(1, &ids[1], &x, &y);
    EXPECT_EQ(CCEGLViewProtocol::liveTouchCount(), 4);
    ASSERT_EQ(standard->lastTouches.size(), 1u);
    const Recorder::Seen lifted = standard->lastTouches[0];
    EXPECT_EQ(lifted.id, 1);
    // Screen (256, 384) in a 2.1333334 show-all viewport starting at y 42.67.
    EXPECT_NEAR(lifted.inView.x, 120.0f, 1e-3f);
    // The bar is taken off before scaling: (384 - 42.67) / 2.1333 = 160. Across there is no bar,
    // so 256 / 2.1333 = 120.
    EXPECT_NEAR(lifted.inView.y, 160.0f, 1e-3f);

    int newId = 200;
    view.handleTouchesBegin(1, &newId, &x, &y);
    ASSERT_EQ(standard->lastTouches.size(), 1u);
    // Slots 0, 2, 3 and 4 are still taken, so the new finger gets number 1 whatever its own id is.
    EXPECT_EQ(standard->lastTouches[0].id, 1);
}

TEST_F(TrackedTouchesTest, ATouchKeepsItsIdentityFromBeganToEnded) {
    Recorder* r = make("r");
    dispatcher->addTargetedDelegate(r, 0, true);
    int id = 7;
    float x = 100;
    float y = 100;
    view.handleTouchesBegin(1, &id, &x, &y);
    CCTargetedTouchHandler* handler = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(r));
    CCTouch* began = static_cast<CCTouch*>(handler->getClaimedTouches()->anyObject());
    ASSERT_NE(began, nullptr);
    // Keeps the touch alive past its end, so that its count can be read when the view and the
    // claim have let go of it.
    began->retain();
    x = 110;
    view.handleTouchesMove(1, &id, &x, &y);
    EXPECT_TRUE(handler->getClaimedTouches()->containsObject(began));
    // After a single move the previous place and the start are the same, 100 / 2.1333 = 46.875;
    // the new x of 110 must show in neither.
    EXPECT_NEAR(began->getPreviousLocationInView().x, 100 / 2.1333334f, 1e-3f);
    EXPECT_NEAR(began->getStartLocationInView().x, 100 / 2.1333334f, 1e-3f);
    view.handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ(log.calls, (Calls{"r.began0", "r.moved0", "view.ended1", "r.ended0"}));
    EXPECT_EQ(began->retainCount(), 1u);  // only our reference is left
    began->release();
}

}  // namespace
