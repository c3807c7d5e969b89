// BaseBench.cpp: costs of the autorelease pool, the dictionary and the array.
// The "per_op" counter is the time of one operation (seconds, so 25n = 25 ns).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"

namespace {

// Times pools, dictionaries and arrays with Google Benchmark, and every benchmark ends by handing
// perOp the number of operations in one iteration. The counter multiplies that by the iterations,
// divides by the time and inverts the result, so 10,000 lookups taking 250 us print as 25n. Keys,
// values and the containers for lookups are made before the timed loop, while the insert
// benchmarks make and release a dictionary inside it. The count given to perOp must match the loop
// body, or the figure is off by the same ratio.
void perOp(benchmark::State& state, double opsPerIteration) {
    state.counters["per_op"] = benchmark::Counter(opsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// One frame's worth: push a pool, autorelease 100,000 new objects, pop.
void BM_PoolAutoreleaseAndPop(benchmark::State& state) {
    const int kObjects = 100000;
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    for (auto _ : state) {
        manager->push();
        // The pop below stays inside the timed loop, so the per-object figure covers creating,
        // autoreleasing and releasing.
        for (int i = 0; i < kObjects; ++i) {
            (new CCObject())->autorelease();
        }
        manager->pop();
    }
    CCPoolManager::purgePoolManager();
    perOp(state, kObjects);
}
BENCHMARK(BM_PoolAutoreleaseAndPop)->Unit(benchmark::kMillisecond);

const int kEntries = 10000;

std::vector<std::string> makeKeys() {
    std::vector<std::string> keys;
    keys.reserve(kEntries);
    // The names run from 18 to 21 characters and share their first 13, so keys differ only in the
    // number near the end.
    for (int i = 0; i < kEntries; ++i) keys.push_back("sprite_frame_" + std::to_string(i) + ".png");
    return keys;
}

void BM_DictionaryInsertStringKeys(benchmark::State& state) {
    const std::vector<std::string> keys = makeKeys();
    CCObject* value = new CCObject();
    for (auto _ : state) {
        // A fresh dictionary per iteration makes each setObject an insertion; a reused one would
        // have its entries replaced from the second iteration on.
        CCDictionary* dict = new CCDictionary();
        for (const std::string& k : keys) dict->setObject(value, k);
        dict->release();
    }
    value->release();
    perOp(state, kEntries);
}
BENCHMARK(BM_DictionaryInsertStringKeys)->Unit(benchmark::kMicrosecond);

void BM_DictionaryLookupStringKeys(benchmark::State& state) {
    const std::vector<std::string> keys = makeKeys();
    CCObject* value = new CCObject();
    CCDictionary* dict = new CCDictionary();
    for (const std::string& k : keys) dict->setObject(value, k);
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a lookup whose result is otherwise
        // unused.
        for (const std::string& k : keys) benchmark::DoNotOptimize(dict->objectForKey(k));
    }
    dict->release();
    value->release();
    perOp(state, kEntries);
}
BENCHMARK(BM_DictionaryLookupStringKeys)->Unit(benchmark::kMicrosecond);

void BM_DictionaryInsertIntKeys(benchmark::State& state) {
    CCObject* value = new CCObject();
    for (auto _ : state) {
        CCDictionary* dict = new CCDictionary();
        for (int k = 0; k < kEntries; ++k) dict->setObject(value, k);
        dict->release();
    }
    value->release();
    perOp(state, kEntries);
}
BENCHMARK(BM_DictionaryInsertIntKeys)->Unit(benchmark::kMicrosecond);

void BM_DictionaryLookupIntKeys(benchmark::State& state) {
    CCObject* value = new CCObject();
    CCDictionary* dict = new CCDictionary();
    // Filled with the same keys the timed loop asks for, so each lookup is a hit.
    for (int k = 0; k < kEntries; ++k) dict->setObject(value, k);
    for (auto _ : state) {
        for (int k = 0; k < kEntries; ++k) benchmark::DoNotOptimize(dict->objectForKey(k));
    }
    dict->release();
    value->release();
    perOp(state, kEntries);
}
BENCHMARK(BM_DictionaryLookupIntKeys)->Unit(benchmark::kMicrosecond);

// Append n objects, then remove them from the end (the cheap direction).
void BM_ArrayAppendRemoveLast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CCObject* value = new CCObject();
    CCArray* arr = new CCArray();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) arr->addObject(value);
        for (int i = 0; i < n; ++i) arr->removeLastObject();
    }
    arr->release();
    value->release();
    // Each iteration does n appends and n removals, so n = 100 counts as 200 operations and the
    // figure is the mean of the two kinds.
    perOp(state, 2.0 * n);
}
BENCHMARK(BM_ArrayAppendRemoveLast)->Arg(100)->Arg(10000);

// Append n objects, then remove each by identity from the front (linear search
// and shift: the child-list pattern).
void BM_ArrayAppendRemoveObjectFront(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<CCObject*> objects;
    for (int i = 0; i < n; ++i) objects.push_back(new CCObject());
    CCArray* arr = new CCArray();
    for (auto _ : state) {
        for (CCObject* o : objects) arr->addObject(o);
        // Removal follows insertion order, so the object sought is at index 0 each time and the
        // work is in the shift: for n = 1000, 999 + 998 + ... + 0 = 499,500 moves.
        for (CCObject* o : objects) arr->removeObject(o);
    }
    arr->release();
    for (CCObject* o : objects) o->release();
    perOp(state, 2.0 * n);
}
BENCHMARK(BM_ArrayAppendRemoveObjectFront)->Arg(100)->Arg(1000);

}  // namespace
