// CCArrayTest.cpp: the plain pointer arrays and the object array.
#include <climits>
#include <cstdlib>
#include <vector>

#include "BaseTestSupport.h"
#include "base/CCArray.h"
#include "base/CCString.h"

namespace {

using ArrayTest = PoolTest;

// Casts without a check, so the array must hold nothing but probes. A null array gives an empty
// vector, because the walk macro visits nothing for null.
std::vector<int> tags(CCArray* arr) {
    std::vector<int> out;
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(arr, obj) { out.push_back(static_cast<Probe*>(obj)->tag()); }
    return out;
}

// Five autoreleased probes tagged 1..5 (a..e).
struct Five {
    // Borrowed pointers: the pool holds the one reference a new probe starts with, so they stay
    // valid until the pool is drained or purged.
    Probe* p[5];
    Five() {
        for (int i = 0; i < 5; ++i) p[i] = Probe::create(nullptr, i + 1);
    }
    // n must be 0 to 5. Adding to the array retains, so a probe held by the pool and one such
    // array has a count of 2, the baseline for the retain counts checked below.
    CCArray* array(int n) {
        CCArray* arr = CCArray::create();
        for (int i = 0; i < n; ++i) arr->addObject(p[i]);
        return arr;
    }
};

TEST_F(ArrayTest, CcArrayGrowsByDoublingAndShrinks) {
    // A requested capacity of 0 is raised to 1, which gives doubling something to start from.
    ccArray* arr = ccArrayNew(0);
    EXPECT_EQ(arr->max, 1u);
    // Not autoreleased: the test owns this reference and gives it up with the release at the end.
    Probe* a = new Probe();
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_EQ(arr->max, 1u);
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_EQ(arr->max, 2u);
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_EQ(arr->max, 4u);
    // The fourth append fills the last of 4 slots without growing, and the fifth doubles to 8.
    // Five stored references plus the test's own make the 6 checked below.
    ccArrayAppendObjectWithResize(arr, a);
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_EQ(arr->max, 8u);
    EXPECT_EQ(a->retainCount(), 6u);

    // Shrinking cuts the capacity to the number of elements, here from 8 to 5, but not below 1, as
    // the second call on the emptied array shows.
    ccArrayShrink(arr);
    EXPECT_EQ(arr->max, 5u);
    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(a->retainCount(), 1u);
    ccArrayShrink(arr);
    EXPECT_EQ(arr->max, 1u);

    // The call also sets the caller's pointer to null, so freeing twice through the same variable
    // does no harm.
    ccArrayFree(arr);
    EXPECT_EQ(arr, nullptr);
    ccArrayFree(arr);  // null: nothing
    a->release();
}

TEST_F(ArrayTest, CcCArrayKeepsAFreeSlotAndNeverRetains) {
    int x = 0;
    int y = 0;
    // The values are addresses of plain ints, which have no reference count, so this array can do
    // nothing but store and compare pointers.
    ccCArray* inserted = ccCArrayNew(0);
    EXPECT_EQ(inserted->max, 1u);
    ccCArrayInsertValueAtIndex(inserted, &x, 0);
    EXPECT_EQ(inserted->max, 2u);  // grown before storing

    ccCArray* appended = ccCArrayNew(1);
    // One value in one slot already leads to a capacity of 2: this array grows as soon as it is
    // full, where ccArray above stays at 1 until the next append.
    ccCArrayAppendValue(appended, &x);
    EXPECT_EQ(appended->max, 2u);  // grown after storing
    ccCArrayAppendValue(appended, &y);
    ccCArrayAppendValue(appended, &x);
    EXPECT_EQ(appended->num, 3u);
    EXPECT_TRUE(ccCArrayContainsValue(appended, &y));

    // From x, y, x the insertion gives y, x, y, x. Removing the first x closes the gap and leaves
    // y, y, x, so the order of the rest is kept.
    ccCArrayInsertValueAtIndex(appended, &y, 0);
    ccCArrayRemoveValue(appended, &x);  // the first &x only
    ASSERT_EQ(appended->num, 3u);
    EXPECT_EQ(appended->arr[0], &y);
    EXPECT_EQ(appended->arr[1], &y);
    EXPECT_EQ(appended->arr[2], &x);
    ccCArrayRemoveValueAtIndex(appended, 0);
    EXPECT_EQ(appended->num, 2u);

    ccCArrayFree(inserted);
    ccCArrayFree(appended);
}

TEST_F(ArrayTest, CreationAndQueries) {
    EXPECT_EQ(CCArray::createWithCapacity(0)->capacity(), 1u);
    EXPECT_EQ(CCArray::create()->capacity(), 1u);
    // The argument list ends at the first null. With null in first place the result is a null
    // pointer and not an empty array, so callers must check it.
    EXPECT_EQ(CCArray::create(static_cast<CCObject*>(nullptr), nullptr), nullptr);

    Five f;
    CCArray* arr = CCArray::create(f.p[0], f.p[1], f.p[2], nullptr);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(tags(arr), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(arr->indexOfObject(f.p[1]), 1u);
    // UINT_MAX stands for "not found", since 0 is a valid index.
    EXPECT_EQ(arr->indexOfObject(f.p[4]), UINT_MAX);
    EXPECT_TRUE(arr->containsObject(f.p[2]));
    EXPECT_FALSE(arr->containsObject(f.p[3]));
    EXPECT_EQ(arr->lastObject(), f.p[2]);
    EXPECT_EQ(CCArray::create()->lastObject(), nullptr);
    EXPECT_EQ(CCArray::createWithObject(f.p[4])->count(), 1u);

    EXPECT_EQ(CCArray::create()->randomObject(), nullptr);
    srand(7);
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(arr->containsObject(arr->randomObject()));
    }
}

TEST_F(ArrayTest, RemovalReleasesUnlessToldNot) {
    Five f;
    CCArray* arr = f.array(5);
    EXPECT_EQ(f.p[0]->retainCount(), 2u);

    arr->removeObject(f.p[0], false);
    EXPECT_EQ(f.p[0]->retainCount(), 2u);  // the array's reference is now ours
    // Gives up the reference the array left behind, taking the count from 2 to 1. Without this the
    // probe would outlive its pool.
    f.p[0]->release();

    arr->removeObject(f.p[1]);
    EXPECT_EQ(f.p[1]->retainCount(), 1u);
    // The count is 1 here and belongs to the pool. A release for an absent object would destroy
    // the probe and leave the pool with a dangling entry.
    arr->removeObject(f.p[1]);  // absent: nothing
    EXPECT_EQ(tags(arr), (std::vector<int>{3, 4, 5}));

    arr->removeLastObject();
    EXPECT_EQ(tags(arr), (std::vector<int>{3, 4}));
    arr->removeAllObjects();
    arr->removeLastObject();  // empty: nothing
    EXPECT_EQ(arr->count(), 0u);
    EXPECT_EQ(f.p[2]->retainCount(), 1u);
}

TEST_F(ArrayTest, RearrangingKeepsTheDocumentedOrders) {
    Five f;
    CCArray* arr = f.array(3);
    // Fast removal moves the last element into the hole and does not shift the others: 1, 2, 3
    // without its first element becomes 3, 2. Code that depends on the order needs the ordinary
    // removal.
    arr->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(tags(arr), (std::vector<int>{3, 2}));

    arr = f.array(5);
    arr->reverseObjects();
    EXPECT_EQ(tags(arr), (std::vector<int>{5, 4, 3, 2, 1}));
    // Five, four and one elements cover a middle element that stays in place, a length with no
    // middle, and a length with nothing to swap.
    arr = f.array(4);
    arr->reverseObjects();
    EXPECT_EQ(tags(arr), (std::vector<int>{4, 3, 2, 1}));
    arr = f.array(1);
    arr->reverseObjects();
    EXPECT_EQ(tags(arr), (std::vector<int>{1}));

    arr = f.array(4);
    arr->exchangeObject(f.p[0], f.p[3]);
    EXPECT_EQ(tags(arr), (std::vector<int>{4, 2, 3, 1}));
    arr->exchangeObject(f.p[0], f.p[4]);  // e absent: nothing
    // The exchange above left 4, 2, 3, 1 alone because one of its objects was absent. Swapping
    // positions 1 and 2 now gives 4, 3, 2, 1.
    arr->exchangeObjectAtIndex(1, 2);
    EXPECT_EQ(tags(arr), (std::vector<int>{4, 3, 2, 1}));

    // An index equal to the count is valid for insertion and appends. Probe 5 then stands at both
    // ends, so the fast removal below has a duplicate to choose from.
    arr->insertObject(f.p[4], 4);  // at the end
    arr->insertObject(f.p[4], 0);
    EXPECT_EQ(tags(arr), (std::vector<int>{5, 4, 3, 2, 1, 5}));
    arr->fastRemoveObject(f.p[4]);  // the first occurrence; the last element fills the hole
    EXPECT_EQ(tags(arr), (std::vector<int>{5, 4, 3, 2, 1}));

    CCArray* minus = CCArray::create(f.p[1], f.p[3], nullptr);
    // Takes out tags 4 and 2 and keeps the rest in order, unlike the fast removal. Adding them
    // back appends in the order of minus, 2 and then 4.
    arr->removeObjectsInArray(minus);
    EXPECT_EQ(tags(arr), (std::vector<int>{5, 3, 1}));
    arr->addObjectsFromArray(minus);
    EXPECT_EQ(tags(arr), (std::vector<int>{5, 3, 1, 2, 4}));
}

TEST_F(ArrayTest, ReplaceReleasesTheReplacedElementWhateverTheFlag) {
    Five f;
    CCArray* arr = f.array(3);
    Probe* x = Probe::create(nullptr, 9);
    // With false, removeObject leaves the array's reference to the caller, but here the old
    // element is released all the same: probe 2 falls from 2 to 1. A caller that released it again
    // would destroy it under the pool.
    arr->replaceObjectAtIndex(1, x, false);
    EXPECT_EQ(tags(arr), (std::vector<int>{1, 9, 3}));
    EXPECT_EQ(f.p[1]->retainCount(), 1u);
    EXPECT_EQ(x->retainCount(), 2u);
}

TEST_F(ArrayTest, ReduceMemoryFootprint) {
    Five f;
    CCArray* arr = CCArray::createWithCapacity(8);
    arr->reduceMemoryFootprint();
    // The empty array shrinks from 8 to 1 and not to 0. With three elements, below, it shrinks to
    // exactly 3.
    EXPECT_EQ(arr->capacity(), 1u);
    arr = CCArray::createWithCapacity(8);
    for (int i = 0; i < 3; ++i) arr->addObject(f.p[i]);
    arr->reduceMemoryFootprint();
    EXPECT_EQ(arr->capacity(), 3u);
}

// Scripts pass their own indices: anything out of range must leave the array
// and every element untouched.
TEST_F(ArrayTest, OutOfRangeIndicesDoNothing) {
    Five f;
    CCArray* arr = f.array(3);
    // 3 is the count, the first index past the end. UINT_MAX is what -1 becomes as an unsigned
    // index and what indexOfObject returns for an absent object; adding 1 to it wraps to 0, so a
    // bounds check must not do that.
    const unsigned int bad[] = {3, 4, 100, UINT_MAX};
    for (unsigned int i : bad) {
        SCOPED_TRACE(i);
        EXPECT_EQ(arr->objectAtIndex(i), nullptr);
        arr->removeObjectAtIndex(i);
        arr->removeObjectAtIndex(i, false);
        arr->fastRemoveObjectAtIndex(i);
        // One valid and one bad index, in both orders, so checking a single argument is not
        // enough.
        arr->exchangeObjectAtIndex(0, i);
        arr->exchangeObjectAtIndex(i, 0);
        arr->replaceObjectAtIndex(i, f.p[4]);
        if (i != 3) arr->insertObject(f.p[4], i);  // 3 == count is a valid insertion
        EXPECT_EQ(tags(arr), (std::vector<int>{1, 2, 3}));
    }
    // Null is refused on all three ways in, so element 0 keeps its place and its reference.
    arr->addObject(nullptr);
    arr->insertObject(nullptr, 0);
    arr->replaceObjectAtIndex(0, nullptr);
    EXPECT_EQ(tags(arr), (std::vector<int>{1, 2, 3}));
    // The first three are held by pool and array, the last two by the pool alone. Probe 5 was
    // offered to the refused insertions and replacements, and its count of 1 shows that none of
    // them retained it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.p[i]->retainCount(), i < 3 ? 2u : 1u);
    }
}

TEST_F(ArrayTest, EqualityComparesCountsFirst) {
    Five f;
    CCArray* a = f.array(1);
    CCArray* ab = f.array(2);
    // The shorter array is a prefix of the longer, so comparing elements up to the shorter length
    // would call them equal. Both directions are tried because either side may be the shorter.
    EXPECT_FALSE(a->isEqualToArray(ab));
    EXPECT_FALSE(ab->isEqualToArray(a));
    EXPECT_TRUE(ab->isEqualToArray(f.array(2)));
    EXPECT_TRUE(CCArray::create()->isEqualToArray(CCArray::create()));
    EXPECT_FALSE(CCArray::create()->isEqualToArray(a));
    EXPECT_FALSE(a->isEqualToArray(nullptr));

    // Elements compare with isEqual: distinct strings of equal text match.
    CCArray* s1 = CCArray::create(CCString::create("x"), nullptr);
    CCArray* s2 = CCArray::create(CCString::create("x"), nullptr);
    EXPECT_TRUE(s1->isEqualToArray(s2));
}

TEST_F(ArrayTest, CopyHoldsCopiesOfCopyableElementsAndSharesTheRest) {
    CCString* str = CCString::create("text");
    Probe* plain = Probe::create(nullptr, 5);
    CCArray* src = CCArray::create(str, plain, nullptr);

    CCArray* copy = CCArray::createWithArray(src);
    ASSERT_EQ(copy->count(), 2u);
    EXPECT_NE(copy->objectAtIndex(0), str);
    EXPECT_TRUE(copy->objectAtIndex(0)->isEqual(str));
    // The new array is the sole owner of the copied string, so the copy's creation reference was
    // given up after the array retained it.
    EXPECT_EQ(copy->objectAtIndex(0)->retainCount(), 1u);
    EXPECT_EQ(copy->objectAtIndex(1), plain);  // does not copy: shared

    // Unlike createWithArray, copy() hands its reference to the caller: the count is 1 and no pool
    // will release it, hence the explicit release.
    CCArray* owned = static_cast<CCArray*>(src->copy());
    EXPECT_EQ(owned->retainCount(), 1u);
    EXPECT_EQ(owned->capacity(), 2u);
    owned->release();

    CCArray* empty = static_cast<CCArray*>(CCArray::create()->copy());
    EXPECT_EQ(empty->capacity(), 1u);
    empty->release();
}

TEST_F(ArrayTest, AddingAnArrayToItselfDoublesIt) {
    Five f;
    CCArray* arr = f.array(2);
    // Source and target are the same array, so a loop that read the count afresh on each step
    // would chase its own additions. Removing an array from itself has the reverse problem: the
    // list shrinks while it is read.
    arr->addObjectsFromArray(arr);
    EXPECT_EQ(tags(arr), (std::vector<int>{1, 2, 1, 2}));
    arr->removeObjectsInArray(arr);
    EXPECT_EQ(arr->count(), 0u);
}

TEST_F(ArrayTest, WalksStopAtTheEndsAndAllowRemovalBackwards) {
    Five f;
    CCArray* arr = f.array(5);
    CCObject* obj = nullptr;
    // Removal shifts only the elements after the removed one, and a backward walk has already
    // visited those. Here 4 goes first, then 2, and no element is skipped.
    CCARRAY_FOREACH_REVERSE(arr, obj) {
        if (static_cast<Probe*>(obj)->tag() % 2 == 0) arr->removeObject(obj);
    }
    EXPECT_EQ(tags(arr), (std::vector<int>{1, 3, 5}));

    CCArray* none = nullptr;
    int visits = 0;
    CCARRAY_FOREACH(none, obj) { ++visits; }
    CCARRAY_FOREACH_REVERSE(none, obj) { ++visits; }
    EXPECT_EQ(visits, 0);
}

}  // namespace
