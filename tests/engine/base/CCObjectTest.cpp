// CCObjectTest.cpp: reference counting, autorelease pools and the report of
// destroyed objects to the script engine.
#include <cstdint>
#include <vector>

#include "BaseTestSupport.h"
#include "script_support/CCScriptSupport.h"
#include "support/StubScriptEngine.h"

namespace {

// Records which objects the engine was told about (addresses only: the
// objects are gone by the time anyone looks).
class RecordingEngine : public StubScriptEngine {
public:
    // The list is borrowed and has to outlive the engine, which appends to it whenever an object
    // is reported.
    RecordingEngine(ccScriptType type, std::vector<std::uintptr_t>* removed)
        : m_type(type), m_removed(removed) {}

    ccScriptType getScriptType() override { return m_type; }
    void removeScriptObjectByCCObject(CCObject* pObj) override {
        m_removed->push_back(reinterpret_cast<std::uintptr_t>(pObj));
    }
    bool handleAssert(const char*) override { return true; }

private:
    ccScriptType m_type;
    std::vector<std::uintptr_t>* m_removed;
};

// Autoreleases a new probe from its destructor, as objects that build
// something while being torn down do.
class Spawner : public CCObject {
public:
    // The counter is passed on to the spawned probe and is not touched for the spawner itself, so
    // it counts probe deaths alone. It must outlive the drain that releases that probe.
    explicit Spawner(int* deaths) : m_pDeaths(deaths) {}
    ~Spawner() override { Probe::create(m_pDeaths); }

private:
    int* m_pDeaths;
};

using ObjectTest = PoolTest;

TEST_F(ObjectTest, NewObjectsGetConsecutiveIdsAndOneReference) {
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    // The ids are consecutive only because no other engine object is created between the two
    // lines.
    EXPECT_EQ(b->m_uID, a->m_uID + 1);
    EXPECT_NE(a->m_uID, 0u);
    EXPECT_EQ(a->m_nLuaID, 0);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_TRUE(a->isSingleReference());

    a->retain();
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_FALSE(a->isSingleReference());
    // Two releases balance the reference from new and the one from retain.
    a->release();
    a->release();
    b->release();
}

TEST_F(ObjectTest, ReleaseOfTheLastReferenceDestroys) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->retain();
    p->release();
    EXPECT_EQ(deaths, 0);
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, CopyOfAPlainObjectIsNullAndEqualityIsIdentity) {
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    EXPECT_EQ(a->copy(), nullptr);
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_FALSE(a->isEqual(b));
    a->release();
    b->release();
}

// Records embed engine objects by value and get assigned; the ids must stay
// unique and the counts must keep describing the object's own owners.
TEST_F(ObjectTest, AssignmentAndCopyConstructionKeepIdentityAndCounts) {
    int deaths = 0;
    Probe* a = new Probe(&deaths);
    Probe* b = new Probe(&deaths);
    // b now has two references, one pool entry and, below, a script id. All of these differ from
    // the values in a, so any field that assignment wrongly carried over would show.
    b->retain();
    b->autorelease();
    b->m_nLuaID = 42;
    const unsigned int idA = a->m_uID;

    *static_cast<CCObject*>(a) = *b;
    EXPECT_EQ(a->m_uID, idA);
    EXPECT_EQ(a->m_nLuaID, 0);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(a->autoreleaseCount(), 0u);

    // c is a local that lives until the test returns, after the deaths are compared, so the 2
    // expected there are a and b.
    Probe c(*b);
    EXPECT_NE(c.m_uID, b->m_uID);
    EXPECT_NE(c.m_uID, idA);
    EXPECT_EQ(c.m_nLuaID, 0);
    EXPECT_EQ(c.retainCount(), 1u);
    EXPECT_EQ(c.autoreleaseCount(), 0u);

    // A nonzero id marks an object as held by scripts when it is destroyed, so the made-up one is
    // cleared before b goes.
    b->m_nLuaID = 0;
    a->release();
    // This gives up one of b's two references; the other belongs to the pool and goes with the
    // drain.
    b->release();
    drain();
    EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectTest, AutoreleaseHandsTheReferenceToTheCurrentPool) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    EXPECT_EQ(p->autorelease(), p);
    // Autorelease does not add a reference. The one from new now belongs to the pool, so the test
    // must not release p itself.
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_EQ(p->autoreleaseCount(), 1u);
    EXPECT_TRUE(CCPoolManager::sharedPoolManager()->getCurReleasePool()->contains(p));

    drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, AnObjectAutoreleasedTwiceIsReleasedTwice) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->retain();
    p->retain();  // one reference of our own survives the drain
    // The object has three references here: one from new and two from retain. Each autorelease
    // hands one to the pool as a separate entry, so the drain takes two and leaves 3 - 2 = 1.
    p->autorelease();
    p->autorelease();
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurReleasePool()->count(), 2u);
    EXPECT_EQ(p->autoreleaseCount(), 2u);

    drain();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_EQ(p->autoreleaseCount(), 0u);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurReleasePool()->count(), 0u);
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, AutoreleaseWithoutAPoolPushesTheFirstOne) {
    // Purging discards the manager along with its pools, so the one fetched next starts with no
    // pool at all.
    CCPoolManager::purgePoolManager();
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    EXPECT_EQ(manager->getCurReleasePool(), nullptr);
    manager->pop();  // nothing to pop: no effect

    int deaths = 0;
    // Creating the probe autoreleases it, and with no current pool that has to push one first.
    Probe::create(&deaths);
    ASSERT_NE(manager->getCurReleasePool(), nullptr);
    EXPECT_EQ(manager->getPoolCount(), 1u);
    drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, PopKeepsTheLastPoolAndDestroysInnerOnes) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    CCAutoreleasePool* outer = manager->getCurReleasePool();
    int outerDeaths = 0;
    int innerDeaths = 0;
    Probe::create(&outerDeaths);

    manager->push();
    EXPECT_EQ(manager->getPoolCount(), 2u);
    EXPECT_NE(manager->getCurReleasePool(), outer);
    Probe::create(&innerDeaths);
    Probe::create(&innerDeaths);

    // The inner pool is drained and removed, which makes the outer one current again with its
    // probe untouched.
    manager->pop();
    EXPECT_EQ(innerDeaths, 2);
    EXPECT_EQ(outerDeaths, 0);
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurReleasePool(), outer);

    // The last pool is drained but stays in place, so there is still a current pool afterwards and
    // it is the same object.
    manager->pop();
    EXPECT_EQ(outerDeaths, 1);
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurReleasePool(), outer);
}

// The pool must never release an object that is already gone (ASan reports
// the use after free otherwise).
TEST_F(ObjectTest, AnObjectDestroyedWhilePooledLeavesNoEntry) {
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->autorelease();
    // The reference released here is the one the pool was going to release, so the dying object
    // has to take its own entry out of the pool.
    p->release();  // one release too many: destroyed now
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurReleasePool()->count(), 0u);
    drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, AnObjectOfAnOuterPoolDestroyedUnderAnInnerPoolLeavesNoEntry) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    // This probe shares the pool with p and shows that only the entries of p are removed.
    Probe* keep = Probe::create(&deaths);
    // p gets two entries in the outer pool, and both have to go when it is destroyed.
    p->autorelease();
    p->autorelease();
    p->retain();

    // The inner pool becomes current, so cleaning up after p has to reach the pools below the
    // current one too.
    manager->push();
    delete p;  // script collectors destroy objects whatever their count
    EXPECT_EQ(deaths, 1);
    manager->pop();
    EXPECT_EQ(manager->getCurReleasePool()->count(), 1u);
    EXPECT_TRUE(manager->getCurReleasePool()->contains(keep));
    // This is the last pool, so the pop only drains it, and keep is the second death.
    manager->pop();
    EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectTest, ObjectsAutoreleasedByDestructorsDuringADrainAreReleasedLater) {
    int deaths = 0;
    (new Spawner(&deaths))->autorelease();
    // The drain destroys the spawner, whose destructor adds a probe to the pool being drained.
    // That entry must survive the drain and not be lost or released in the middle of it.
    drain();
    EXPECT_EQ(deaths, 0);  // the spawned probe waits for the next drain
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurReleasePool()->count(), 1u);
    drain();
    EXPECT_EQ(deaths, 1);

    // Purging the manager while such objects are pending frees them too.
    (new Spawner(&deaths))->autorelease();
    // A second pool leaves one spawner pending at each level, so the purge has to tear down nested
    // pools whose objects autorelease more.
    CCPoolManager::sharedPoolManager()->push();
    (new Spawner(&deaths))->autorelease();
    CCPoolManager::purgePoolManager();
    CCPoolManager::purgePoolManager();  // a manager the teardown itself needed
    // One probe from the first part and one from each of the two spawners make 3.
    EXPECT_EQ(deaths, 3);
}

class ScriptReportTest : public PoolTest {
protected:
    void install(ccScriptType type) {
        CCScriptEngineManager::sharedManager()->setScriptEngine(new RecordingEngine(type, &m_removed));
    }
    void TearDown() override {
        // The engine writes into m_removed, so it is taken out while that member still exists.
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        PoolTest::TearDown();
    }
    bool reported(const void* p) const {
        for (std::uintptr_t r : m_removed) {
            // Only the numbers are compared, since the object may already be freed and must not be
            // dereferenced.
            if (r == reinterpret_cast<std::uintptr_t>(p)) return true;
        }
        return false;
    }

    std::vector<std::uintptr_t> m_removed;
};

TEST_F(ScriptReportTest, TheLuaEngineHearsOnlyOfObjectsThatScriptsHold) {
    install(kScriptTypeLua);
    CCObject* unseen = new CCObject();
    CCObject* seen = new CCObject();
    seen->m_nLuaID = 7;
    // The addresses are taken while both objects are alive. Being alive together also guarantees
    // that they differ, so one cannot be mistaken for the other.
    const void* unseenAddr = unseen;
    const void* seenAddr = seen;
    unseen->release();
    seen->release();
    EXPECT_FALSE(reported(unseenAddr));
    EXPECT_TRUE(reported(seenAddr));
    // The total also rules out a second report for the same object.
    EXPECT_EQ(m_removed.size(), 1u);
}

TEST_F(ScriptReportTest, AnEngineOfTheOtherKindHearsOfEveryObject) {
    install(kScriptTypeOther);
    CCObject* a = new CCObject();
    // The script id is left at 0, so a report here cannot be due to the object being held by a
    // script.
    const void* addr = a;
    a->release();
    EXPECT_TRUE(reported(addr));
}

TEST_F(ScriptReportTest, WithoutAnEngineAScriptIdIsHarmless) {
    // TearDown removes the engine again, so removal has to work when none is installed.
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    CCObject* a = new CCObject();
    a->m_nLuaID = 3;
    a->release();
    EXPECT_TRUE(m_removed.empty());
}

}  // namespace
