// ccCArray.h: growable C arrays of pointers. ccArray retains the CCObjects it
// holds; ccCArray holds plain values and never touches them. Both keep their
// order, allow duplicates and search by identity.
#ifndef ENGINE_BASE_CCCARRAY_H
#define ENGINE_BASE_CCCARRAY_H

#include <climits>

#include "base/CCObject.h"

static const unsigned int CC_INVALID_INDEX = 0xffffffff;

struct ccArray {
    unsigned int num;  // elements in use
    unsigned int max;  // slots allocated, at least 1
    CCObject** arr;    // every element in use is retained by the array
};

ccArray* ccArrayNew(unsigned int capacity);
// Releases every element and frees the array; sets the pointer to null.
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
void ccArrayShrink(ccArray* arr);

// CC_INVALID_INDEX when absent.
unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);
// For an array that holds the object at most once: its index, looked for from
// both ends at once, so that an object near either end is found at once (a
// list emptied from the back or the front). CC_INVALID_INDEX when absent.
unsigned int ccArrayGetIndexOfOnlyObject(ccArray* arr, CCObject* object);

// The caller guarantees room (no growth).
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
// The caller guarantees room (no growth).
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
// index at most num.
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2);

void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
// The last element moves into the hole.
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index);
void ccArrayFastRemoveObject(ccArray* arr, CCObject* object);
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);
// Removes every occurrence of each element of minusArr.
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr);

struct ccCArray {
    unsigned int num;
    unsigned int max;
    void** arr;
};

ccCArray* ccCArrayNew(unsigned int capacity);
void ccCArrayFree(ccCArray* arr);
void ccCArrayDoubleCapacity(ccCArray* arr);
void ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra);
unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value);
bool ccCArrayContainsValue(ccCArray* arr, void* value);
// index at most num.
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index);
void ccCArrayAppendValue(ccCArray* arr, void* value);
void ccCArrayAppendValueWithResize(ccCArray* arr, void* value);
void ccCArrayAppendArray(ccCArray* arr, ccCArray* plusArr);
void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plusArr);
void ccCArrayRemoveAllValues(ccCArray* arr);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayRemoveValue(ccCArray* arr, void* value);
void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minusArr);
void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minusArr);

#endif
