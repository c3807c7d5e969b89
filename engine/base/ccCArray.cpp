// ccCArray.cpp: the growable pointer arrays under CCArray, the scheduler, the
// action manager and the dispatchers.
#include "base/ccCArray.h"

#include <cstdlib>
#include <cstring>

#include "base/ccHeldRelease.h"

namespace {

// Out of memory leaves nothing sensible to do for an engine container.
void* reallocOrDie(void* p, size_t bytes) {
    void* q = realloc(p, bytes);
    // Callers keep max at 1 or more, so a null result here means a failed allocation and not a
    // request for zero bytes.
    if (q == nullptr) {
        CCLog("out of memory growing an array to %zu bytes", bytes);
        abort();
    }
    return q;
}

}  // namespace

ccArray* ccArrayNew(unsigned int capacity) {
    if (capacity == 0) {
        // At least one slot is needed because growth works by doubling: a max of 0 would stay 0,
        // and ccArrayEnsureExtraCapacity would loop forever.
        capacity = 1;
    }
    ccArray* arr = static_cast<ccArray*>(malloc(sizeof(ccArray)));
    if (arr == nullptr) {
        abort();
    }
    arr->num = 0;
    arr->arr = static_cast<CCObject**>(calloc(capacity, sizeof(CCObject*)));
    if (arr->arr == nullptr) {
        abort();
    }
    arr->max = capacity;
    return arr;
}

void ccArrayFree(ccArray*& arr) {
    if (arr == nullptr) {
        return;
    }
    // The elements go first, while the slots they are read from are still allocated.
    ccArrayRemoveAllObjects(arr);
    free(arr->arr);
    free(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(ccArray* arr) {
    arr->max *= 2;
    // realloc may move the block, so a pointer into arr->arr taken before any growth must not be
    // used after it.
    arr->arr = static_cast<CCObject**>(reallocOrDie(arr->arr, arr->max * sizeof(CCObject*)));
}

// Doubles until the extra elements fit: with num 5, max 5 and extra 8, max goes to 10 and then 20,
// since 13 slots are needed. Does nothing when there is room already.
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra) {
    while (arr->max < arr->num + extra) {
        ccArrayDoubleCapacity(arr);
    }
}

void ccArrayShrink(ccArray* arr) {
    // Cuts the slots down to the elements in use but keeps one for an empty array, so that later
    // doubling still works. An empty array that has a single slot already is left alone.
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        arr->max = arr->num != 0 ? arr->num : 1;
        arr->arr = static_cast<CCObject**>(reallocOrDie(arr->arr, arr->max * sizeof(CCObject*)));
    }
}

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

// Each pass tests one slot from the back and one from the front. With 5 elements the order is 4,
// 0, 3, 1, 2; in the last pass both tests hit the middle slot. If the object were held twice, the
// index returned need not be the first one.
unsigned int ccArrayGetIndexOfOnlyObject(ccArray* arr, CCObject* object) {
    for (unsigned int front = 0, back = arr->num; front < back; ++front) {
        --back;
        if (arr->arr[back] == object) return back;
        if (arr->arr[front] == object) return front;
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

void ccArrayAppendObject(ccArray* arr, CCObject* object) {
    CCAssert(object != nullptr, "a ccArray holds no null");
    CCAssert(arr->num < arr->max, "no room left in the array");
    // CCAssert merely logs when NDEBUG is defined, so the same conditions are tested again to keep
    // a null or an overrun out of the array. The other index checks here follow the same pattern.
    if (object == nullptr || arr->num >= arr->max) {
        return;
    }
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object) {
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr) {
    // plusArr may be arr itself.
    const unsigned int count = plusArr->num;
    // The bound was read before the loop: when an array is appended to itself, num grows with each
    // append, and a loop up to num would chase its own end.
    for (unsigned int i = 0; i < count; ++i) {
        ccArrayAppendObject(arr, plusArr->arr[i]);
    }
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr) {
    // Growing comes first, and the append then reads plusArr->arr afresh, so appending an array to
    // itself works even if the block has moved.
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index) {
    CCAssert(index <= arr->num, "index out of range");
    CCAssert(object != nullptr, "a ccArray holds no null");
    if (index > arr->num || object == nullptr) {
        return;
    }
    // Must precede the memmove, which needs a free slot behind the last element and the final
    // address of the block.
    ccArrayEnsureExtraCapacity(arr, 1);
    // The number of elements to shift up by one. Inserting at index 1 of 4 moves 3 elements;
    // inserting at num moves none and acts as an append.
    const unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(CCObject*) * remaining);
    }
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2) {
    CCAssert(index1 < arr->num && index2 < arr->num, "index out of range");
    if (index1 >= arr->num || index2 >= arr->num) {
        return;
    }
    // Both objects stay in the array, so no reference count changes.
    CCObject* object1 = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object1;
}

void ccArrayRemoveAllObjects(ccArray* arr) {
    // num is read again on each pass, so an object appended by a destructor during the loop is
    // removed as well. The slots stay allocated for reuse.
    while (arr->num > 0) {
        arr->num--;
        // The slot leaves the array before the release, so a destructor that
        // looks at this array does not find the dying object.
        CCObject* object = arr->arr[arr->num];
        ccReleaseHeld(object);
    }
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj) {
    CCAssert(index < arr->num, "index out of range");
    if (index >= arr->num) {
        return;
    }
    // The object is kept aside because the shift overwrites its slot.
    CCObject* object = arr->arr[index];
    arr->num--;
    // num is already reduced, so this counts the elements behind the hole: removing index 1 of 5
    // leaves num 4 and moves 3 elements down.
    const unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(CCObject*));
    }
    // The release comes last, so a destructor that looks at this array finds it closed up. With
    // bReleaseObj false the array's reference is not given back, and the caller becomes
    // responsible for it.
    if (bReleaseObj) {
        CC_SAFE_RELEASE(object);
    }
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index) {
    CCAssert(index < arr->num, "index out of range");
    if (index >= arr->num) {
        return;
    }
    CCObject* object = arr->arr[index];
    const unsigned int last = --arr->num;
    // Constant time, at the price of the order: removing index 1 from A B C D leaves A D C. When
    // index is the last element, the slot is just copied onto itself.
    arr->arr[index] = arr->arr[last];
    CC_SAFE_RELEASE(object);
}

void ccArrayFastRemoveObject(ccArray* arr, CCObject* object) {
    const unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) {
        ccArrayFastRemoveObjectAtIndex(arr, index);
    }
}

// Removes the first occurrence only; an absent object is no error and changes nothing.
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj) {
    const unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) {
        ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
    }
}

// Takes away one occurrence for each entry of minusArr: A A B minus A leaves A B.
// ccArrayFullRemoveArray would leave only B.
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr) {
    for (unsigned int i = 0; i < minusArr->num; ++i) {
        ccArrayRemoveObject(arr, minusArr->arr[i]);
    }
}

// Compacts in a single pass over arr, keeping the order of the survivors. Each element is searched
// for in minusArr, so the cost grows with the product of both lengths.
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr) {
    unsigned int back = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (ccArrayContainsObject(minusArr, arr->arr[i])) {
            CC_SAFE_RELEASE(arr->arr[i]);
            back++;
        } else {
            // back counts the elements dropped so far, which is how far a survivor moves down. For
            // A B A C minus A, B goes from 1 to 0 and C from 3 to 1, and num ends at 2.
            arr->arr[i - back] = arr->arr[i];
        }
    }
    arr->num -= back;
}

ccCArray* ccCArrayNew(unsigned int capacity) {
    if (capacity == 0) {
        capacity = 1;
    }
    ccCArray* arr = static_cast<ccCArray*>(malloc(sizeof(ccCArray)));
    if (arr == nullptr) {
        abort();
    }
    arr->num = 0;
    arr->arr = static_cast<void**>(malloc(capacity * sizeof(void*)));
    if (arr->arr == nullptr) {
        abort();
    }
    arr->max = capacity;
    return arr;
}

// The pointer comes by value, so the caller's own copy is not cleared and must not be used again.
// The values themselves are not freed.
void ccCArrayFree(ccCArray* arr) {
    if (arr == nullptr) {
        return;
    }
    ccCArrayRemoveAllValues(arr);
    free(arr->arr);
    free(arr);
}

void ccCArrayDoubleCapacity(ccCArray* arr) {
    arr->max *= 2;
    arr->arr = static_cast<void**>(reallocOrDie(arr->arr, arr->max * sizeof(void*)));
}

void ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra) {
    while (arr->max < arr->num + extra) {
        ccCArrayDoubleCapacity(arr);
    }
}

unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

bool ccCArrayContainsValue(ccCArray* arr, void* value) {
    return ccCArrayGetIndexOfValue(arr, value) != CC_INVALID_INDEX;
}

// Unlike ccArray, a ccCArray always keeps a free slot: it grows as soon as the
// last one would be taken.
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index) {
    CCAssert(index <= arr->num, "index out of range");
    if (index > arr->num) {
        return;
    }
    // Grows one step before the array would be full: with num 3 and max 4 it doubles to 8, so a
    // slot is still free after the insertion.
    if (arr->num + 1 >= arr->max) {
        ccCArrayDoubleCapacity(arr);
    }
    const unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * remaining);
    }
    arr->num++;
    arr->arr[index] = value;
}

void ccCArrayAppendValue(ccCArray* arr, void* value) {
    // Written without a check beforehand, relying on the free slot that each append or insertion
    // leaves behind. The growth below restores it: filling the last slot of 4 doubles max to 8.
    arr->arr[arr->num] = value;
    arr->num++;
    if (arr->num >= arr->max) {
        ccCArrayDoubleCapacity(arr);
    }
}

void ccCArrayAppendValueWithResize(ccCArray* arr, void* value) {
    ccCArrayEnsureExtraCapacity(arr, 1);
    ccCArrayAppendValue(arr, value);
}

void ccCArrayAppendArray(ccCArray* arr, ccCArray* plusArr) {
    // Read once, so that appending an array to itself stops after the original elements.
    const unsigned int count = plusArr->num;
    for (unsigned int i = 0; i < count; ++i) {
        ccCArrayAppendValue(arr, plusArr->arr[i]);
    }
}

void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plusArr) {
    ccCArrayEnsureExtraCapacity(arr, plusArr->num);
    ccCArrayAppendArray(arr, plusArr);
}

void ccCArrayRemoveAllValues(ccCArray* arr) {
    // Only the count is reset; the slots stay allocated and their old contents are ignored.
    arr->num = 0;
}

void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index) {
    CCAssert(index < arr->num, "index out of range");
    if (index >= arr->num) {
        return;
    }
    // last is the index of the final element before the removal, so index + 1 never passes it.
    // Removing index 1 from 10 20 30 40 gives last 3 and copies 30 and 40 down.
    for (unsigned int last = --arr->num; index < last; ++index) {
        arr->arr[index] = arr->arr[index + 1];
    }
}

void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index) {
    CCAssert(index < arr->num, "index out of range");
    if (index >= arr->num) {
        return;
    }
    const unsigned int last = --arr->num;
    // Fills the hole with the last value, so the order is not kept.
    arr->arr[index] = arr->arr[last];
}

void ccCArrayRemoveValue(ccCArray* arr, void* value) {
    const unsigned int index = ccCArrayGetIndexOfValue(arr, value);
    if (index != CC_INVALID_INDEX) {
        ccCArrayRemoveValueAtIndex(arr, index);
    }
}

// Drops one occurrence, the first, for each entry of minusArr.
void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minusArr) {
    for (unsigned int i = 0; i < minusArr->num; ++i) {
        ccCArrayRemoveValue(arr, minusArr->arr[i]);
    }
}

void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minusArr) {
    unsigned int back = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (ccCArrayContainsValue(minusArr, arr->arr[i])) {
            back++;
        } else {
            // The target index is never above i, so no value is overwritten before it has been
            // examined.
            arr->arr[i - back] = arr->arr[i];
        }
    }
    arr->num -= back;
}
