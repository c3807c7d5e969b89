// BaseTestSupport.h: a fixture that gives each test its own pool stack, and a
// probe object that records its destruction.
#ifndef TESTS_ENGINE_BASE_BASETESTSUPPORT_H
#define TESTS_ENGINE_BASE_BASETESTSUPPORT_H

#include <gtest/gtest.h>

#include "base/CCAutoreleasePool.h"
#include "base/CCObject.h"

// Counts destructions into a caller's counter; copies when asked to.
class Probe : public CCObject {
public:
    explicit Probe(int* deaths = nullptr, int tag = 0) : m_pDeaths(deaths), m_nTag(tag) {}
    ~Probe() override {
        if (m_pDeaths != nullptr) {
            ++*m_pDeaths;
        }
    }
    int tag() const { return m_nTag; }
    unsigned int autoreleaseCount() const { return m_uAutoReleaseCount; }

    static Probe* create(int* deaths = nullptr, int tag = 0) {
        Probe* p = new Probe(deaths, tag);
        p->autorelease();
        return p;
    }

private:
    int* m_pDeaths;
    int m_nTag;
};

// A probe that copies itself (same tag, no death counter).
class CopyableProbe : public Probe {
public:
    explicit CopyableProbe(int tag = 0) : Probe(nullptr, tag) {}
    CCObject* copyWithZone(CCZone* pZone) override {
        (void)pZone;
        return new CopyableProbe(tag());
    }
};

// Every test starts with one pool and ends by draining and destroying the
// stack, so leaks and dangling entries show up in the test that made them.
class PoolTest : public testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::purgePoolManager();
        CCPoolManager::sharedPoolManager()->push();
    }
    void TearDown() override { CCPoolManager::purgePoolManager(); }

    void drain() { CCPoolManager::sharedPoolManager()->pop(); }
};

#endif
