// HeldChainTest.cpp: chains of holders (arrays, dictionaries, sets, nodes'
// user objects), each holding the next, as long as a script may build them,
// destroyed by the release of the first.
#include <functional>

#include "BaseTestSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCSet.h"
#include "nodes/CCNode.h"

namespace {

using HeldChainTest = PoolTest;

// Deeper than any native stack takes by recursion: each level of the
// destruction took several frames.
constexpr int kLinks = 300000;

struct ChainCase {
    const char* what;
    // A new holder (one reference, not pooled) that holds `held`.
    std::function<CCObject*(CCObject* held)> holder;
};

CCObject* arrayHolding(CCObject* held) {
    CCArray* arr = new CCArray();
    arr->initWithCapacity(1);
    arr->addObject(held);
    return arr;
}

CCObject* dictionaryHolding(CCObject* held) {
    CCDictionary* dict = new CCDictionary();
    dict->setObject(held, "next");
    return dict;
}

CCObject* setHolding(CCObject* held) {
    CCSet* set = new CCSet();
    set->addObject(held);
    return set;
}

CCObject* nodeHolding(CCObject* held) {
    CCNode* node = new CCNode();
    node->init();
    node->setUserObject(held);
    return node;
}

const ChainCase kChains[] = {
    {"arrays", arrayHolding},
    {"dictionaries", dictionaryHolding},
    {"sets", setHolding},
    {"nodes' user objects", nodeHolding},
    {"all four in turn",
     [](CCObject* held) {
         static int turn = 0;
         switch (turn++ % 4) {
             case 0: return arrayHolding(held);
             case 1: return dictionaryHolding(held);
             case 2: return setHolding(held);
             default: return nodeHolding(held);
         }
     }},
};

// The whole chain goes with the release of its first holder, before that
// release returns, and the stack holds: the destruction recursed once per
// link and overflowed the stack (the process died) for long chains.
TEST_F(HeldChainTest, ALongChainGoesWithItsFirstHolder) {
    for (const ChainCase& c : kChains) {
        SCOPED_TRACE(c.what);
        int deaths = 0;
        CCObject* chain = new Probe(&deaths);
        for (int i = 0; i < kLinks; ++i) {
            CCObject* next = c.holder(chain);
            chain->release();  // the holder keeps it
            chain = next;
        }
        EXPECT_EQ(deaths, 0);
        chain->release();
        EXPECT_EQ(deaths, 1) << "the probe at the end of the chain is gone";
    }
}

// A holder that is not destroyed still releases what it gives up at once.
TEST_F(HeldChainTest, GivingUpAnObjectReleasesItAtOnce) {
    int deaths = 0;
    CCArray* arr = CCArray::create();
    CCDictionary* dict = new CCDictionary();
    arr->addObject(dict);
    dict->release();
    Probe* probe = new Probe(&deaths);
    dict->setObject(probe, "p");
    probe->release();
    arr->removeAllObjects();  // the array held the dictionary's last reference
    EXPECT_EQ(deaths, 1);
}

}  // namespace
