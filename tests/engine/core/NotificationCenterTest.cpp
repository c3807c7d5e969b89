// NotificationCenterTest.cpp: observers, object filters, script handlers and
// observers that change the centre during a post.
#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"

#include "support/CCNotificationCenter.h"

namespace {

class Listener : public CCObject {
public:
    void heard(CCObject* obj) {
        ++calls;
        last = obj;
    }
    int calls = 0;
    CCObject* last = nullptr;
};

class NotificationCenterTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        center = new CCNotificationCenter();
    }
    void TearDown() override {
        center->release();
        CoreTest::TearDown();
    }
    CCNotificationCenter* center = nullptr;
};

TEST_F(NotificationCenterTest, ObjectFilterDecidesWhoHears) {
    CCObject objA, objB;
    Listener any, onlyA, onlyB;
    center->addObserver(&any, callfuncO_selector(Listener::heard), "ping", nullptr);
    center->addObserver(&onlyA, callfuncO_selector(Listener::heard), "ping", &objA);
    center->addObserver(&onlyB, callfuncO_selector(Listener::heard), "ping", &objB);
    center->addObserver(&any, callfuncO_selector(Listener::heard), "ping", nullptr);  // again: ignored
    EXPECT_EQ(center->getObserverCount(), 3u);

    struct Case {
        CCObject* posted;
        int any, onlyA, onlyB;
    };
    const Case cases[] = {{nullptr, 1, 1, 1}, {&objA, 1, 1, 0}, {&objB, 1, 0, 1}};
    for (const Case& c : cases) {
        any.calls = onlyA.calls = onlyB.calls = 0;
        center->postNotification("ping", c.posted);
        EXPECT_EQ(any.calls, c.any);
        EXPECT_EQ(onlyA.calls, c.onlyA);
        EXPECT_EQ(onlyB.calls, c.onlyB);
    }
    // Posted without an object, an observer gets its own.
    center->postNotification("ping");
    EXPECT_EQ(onlyA.last, &objA);
    center->postNotification("pong");
    EXPECT_EQ(onlyA.last, &objA);

    center->removeObserver(&onlyB, "ping");
    EXPECT_EQ(center->removeAllObservers(&any), 1);
    EXPECT_EQ(center->removeAllObservers(&onlyA), 1);
    EXPECT_EQ(center->getObserverCount(), 0u);
}

TEST_F(NotificationCenterTest, EachScriptObserverRunsItsOwnHandler) {
    RecordingScriptEngine* engine = installEngine();
    CCObject first, second;
    center->registerScriptObserver(&first, 101, "levelUp");
    center->registerScriptObserver(&second, 102, "levelUp");
    center->registerScriptObserver(&first, 103, "levelUp");  // same target and name: ignored
    EXPECT_EQ(center->getObserverCount(), 2u);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{103}));  // nobody else would free it

    center->postNotification("levelUp");
    ASSERT_EQ(engine->notifications.size(), 2u);
    EXPECT_EQ(engine->notifications[0].handler, 101);
    EXPECT_EQ(engine->notifications[1].handler, 102);

    // Outside a post the lookup answers the first observer of the name.
    EXPECT_EQ(center->getObserverHandlerByName("levelUp"), 101);
    EXPECT_EQ(center->getObserverHandlerByName(""), -1);
    EXPECT_EQ(center->getObserverHandlerByName(nullptr), -1);
    EXPECT_EQ(center->getObserverHandlerByName("nothing"), -1);
}

TEST_F(NotificationCenterTest, UnregisteringGivesTheHandlerBack) {
    RecordingScriptEngine* engine = installEngine();
    CCObject owner;
    center->registerScriptObserver(&owner, 7, "a");
    center->registerScriptObserver(&owner, 8, "b");
    center->unregisterScriptObserver(&owner, "a");
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{7}));
    EXPECT_EQ(center->removeAllObservers(&owner), 1);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{7, 8}));
}

// An owner that goes without unregistering leaves its observer behind, and
// the next object is often made at the same address (a screen opened again).
// That object is a new owner: its registration is taken, it hears posts with
// its own handler, and unregistering it takes its own observer alone. Before,
// its registration was refused as the old owner's, the old owner's handler ran
// in its place, and unregistering it took the old owner's observer.
TEST_F(NotificationCenterTest, AnOwnerMadeWhereAGoneOneStoodIsANewOwner) {
    RecordingScriptEngine* engine = installEngine();
    alignas(CCObject) unsigned char place[sizeof(CCObject)];
    CCObject* gone = new (place) CCObject();
    center->registerScriptObserver(gone, 21, "coins");
    center->addObserver(gone, nullptr, "gems", nullptr);
    gone->~CCObject();
    CCObject* again = new (place) CCObject();
    ASSERT_EQ(static_cast<void*>(again), static_cast<void*>(gone));

    center->registerScriptObserver(again, 22, "coins");
    center->addObserver(again, nullptr, "gems", nullptr);
    EXPECT_EQ(center->getObserverCount(), 4u);
    EXPECT_TRUE(engine->removedHandlers.empty());
    center->postNotification("coins");
    std::vector<int> heard;
    for (const auto& n : engine->notifications) heard.push_back(n.handler);
    EXPECT_EQ(heard, (std::vector<int>{21, 22}));

    center->unregisterScriptObserver(again, "coins");
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{22}));
    center->removeObserver(again, "gems");
    EXPECT_EQ(center->getObserverCount(), 2u);
    center->registerScriptObserver(again, 23, "coins");
    EXPECT_EQ(center->removeAllObservers(again), 1);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{22, 23}));
    EXPECT_EQ(center->getObserverCount(), 2u);
    again->~CCObject();
}

TEST_F(NotificationCenterTest, ObserversChangingTheCentreDuringAPost) {
    RecordingScriptEngine* engine = installEngine();
    CCObject a, b, c;
    center->registerScriptObserver(&a, 1, "tick");
    center->registerScriptObserver(&b, 2, "tick");
    engine->onNotification = [&](const std::string&, int handler) {
        if (handler == 1) {
            center->unregisterScriptObserver(&a, "tick");  // itself
            center->unregisterScriptObserver(&b, "tick");  // a later one
            center->registerScriptObserver(&c, 3, "tick");  // a new one: not in this post
            center->postNotification("other");             // nested post
        }
    };
    center->postNotification("tick");
    std::vector<int> handlers;
    for (const auto& n : engine->notifications) {
        handlers.push_back(n.handler);
    }
    // The post walks the list as it was: b still hears it, with its own handler.
    EXPECT_EQ(handlers, (std::vector<int>{1, 2}));
    EXPECT_EQ(center->getObserverCount(), 1u);
    // Handlers go back once the post no longer needs them.
    std::vector<int> removed = engine->removedHandlers;
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<int>{1, 2}));
}

TEST_F(NotificationCenterTest, ScriptObserversWithoutAnEngineAndBadNames) {
    CCObject owner;
    center->registerScriptObserver(&owner, 5, "x");
    center->registerScriptObserver(&owner, 6, nullptr);
    center->addObserver(&owner, nullptr, nullptr, nullptr);
    center->postNotification("x");  // no engine installed: nothing to call
    center->postNotification(nullptr);
    EXPECT_EQ(center->getObserverCount(), 1u);
    center->unregisterScriptObserver(&owner, "x");
}

// A game with many objects that each observe the same name (every unit
// listening for "pause"). Registering and unregistering each looked at every
// observer there was, comparing names: 20,000 took about ten seconds each way,
// and 100,000 far longer than the bound here, which only guards a hang.
TEST_F(NotificationCenterTest, ManyObserversOfOneNameComeAndGoWithoutAHang) {
    RecordingScriptEngine* engine = installEngine();
    constexpr int kCount = 100000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto overdue = [&](int done) {
        return done % 1000 == 0 && std::chrono::steady_clock::now() > deadline;
    };
    std::vector<std::unique_ptr<CCObject>> targets;
    for (int i = 0; i < kCount; ++i) targets.push_back(std::make_unique<CCObject>());

    for (int i = 0; i < kCount; ++i) {
        center->registerScriptObserver(targets[i].get(), i + 1, "pause");
        ASSERT_FALSE(overdue(i)) << "registered " << i << " of " << kCount;
    }
    ASSERT_EQ(center->getObserverCount(), static_cast<unsigned int>(kCount));
    // Every target but the first a second time: refused, its handler given back.
    for (int i = 1; i < kCount; ++i) {
        center->registerScriptObserver(targets[i].get(), kCount + i + 1, "pause");
        ASSERT_FALSE(overdue(i)) << "registered again " << i << " of " << kCount;
    }
    EXPECT_EQ(center->getObserverCount(), static_cast<unsigned int>(kCount));
    EXPECT_EQ(engine->removedHandlers.size(), static_cast<size_t>(kCount - 1));
    engine->removedHandlers.clear();

    // The even ones leave first, from the front; the odd ones hear a post in
    // the order they came, then leave from the back.
    for (int i = 0; i < kCount; i += 2) {
        center->unregisterScriptObserver(targets[i].get(), "pause");
        ASSERT_FALSE(overdue(i)) << "unregistered " << i << " of " << kCount;
    }
    center->postNotification("pause");
    ASSERT_EQ(engine->notifications.size(), static_cast<size_t>(kCount / 2));
    for (int k = 0; k < kCount / 2; ++k) {
        ASSERT_EQ(engine->notifications[k].handler, 2 * k + 2) << k;
    }
    for (int i = kCount - 1; i > 0; i -= 2) {
        center->unregisterScriptObserver(targets[i].get(), "pause");
        ASSERT_FALSE(overdue(i - 1)) << "unregistered " << i << " of " << kCount;
    }
    EXPECT_EQ(center->getObserverCount(), 0u);
    EXPECT_EQ(engine->removedHandlers.size(), static_cast<size_t>(kCount));
}

// Observers of several names and targets, some gone: the answers that depend
// on registration order stay in that order whatever leaves.
TEST_F(NotificationCenterTest, RegistrationOrderSurvivesRemovals) {
    RecordingScriptEngine* engine = installEngine();
    CCObject a, b, c;
    center->registerScriptObserver(&c, 1, "x");
    center->registerScriptObserver(&a, 2, "y");
    center->registerScriptObserver(&b, 3, "x");
    center->registerScriptObserver(&a, 4, "x");
    center->registerScriptObserver(nullptr, 5, "x");
    center->registerScriptObserver(&c, 6, "y");
    EXPECT_EQ(center->getObserverHandlerByName("x"), 1);
    center->unregisterScriptObserver(&c, "x");
    EXPECT_EQ(center->getObserverHandlerByName("x"), 3);
    center->registerScriptObserver(&c, 7, "x");  // now the last of "x"

    center->postNotification("x");
    std::vector<int> heard;
    for (const auto& n : engine->notifications) heard.push_back(n.handler);
    EXPECT_EQ(heard, (std::vector<int>{3, 4, 5, 7}));

    // A target's observers go, the latest registered first; others stay.
    engine->removedHandlers.clear();
    EXPECT_EQ(center->removeAllObservers(&a), 2);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{4, 2}));
    EXPECT_EQ(center->removeAllObservers(&a), 0);
    EXPECT_EQ(center->removeAllObservers(nullptr), 1);
    EXPECT_EQ(center->getObserverHandlerByName("y"), 6);
    EXPECT_EQ(center->getObserverCount(), 3u);
}

TEST_F(NotificationCenterTest, SharedCentreCanBePurged) {
    CCNotificationCenter* shared = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_EQ(shared, CCNotificationCenter::sharedNotificationCenter());
    EXPECT_EQ(shared->getScriptHandler(), 0);
    CCNotificationCenter::purgeNotificationCenter();
    CCNotificationCenter::purgeNotificationCenter();
}

}  // namespace
