// CCArray.cpp: the reference-counted, script-visible array of objects.
#include "base/CCArray.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "base/CCContainerCopy.h"
#include "base/CCDataVisitor.h"
#include "platform/CCFileUtils.h"

// Wraps a ccArray in a CCObject, adding range checks, null checks and logging before handing the
// work to the ccArray functions. Both constructors allocate the storage, and the other methods
// rely on that by using data without testing it. The create functions return autoreleased arrays,
// except the ThreadSafe loader, whose caller owns the result. Getters hand out the stored pointer
// without retaining it, so a caller that keeps an element past its removal must retain it.
CCArray::CCArray() : data(nullptr) {
    init();
}

CCArray::CCArray(unsigned int capacity) : data(nullptr) {
    initWithCapacity(capacity);
}

CCArray::~CCArray() {
    ccArrayFree(data);
}

CCArray* CCArray::create() {
    CCArray* pArray = new CCArray();
    pArray->autorelease();
    return pArray;
}

// The argument list must end with a null pointer, since that is the only thing that stops the
// loop. A null first argument gives no array at all, rather than an empty one.
CCArray* CCArray::create(CCObject* pObject, ...) {
    if (pObject == nullptr) {
        return nullptr;
    }
    CCArray* pArray = create();
    pArray->addObject(pObject);
    va_list args;
    va_start(args, pObject);
    for (CCObject* i = va_arg(args, CCObject*); i != nullptr; i = va_arg(args, CCObject*)) {
        pArray->addObject(i);
    }
    va_end(args);
    return pArray;
}

CCArray* CCArray::createWithObject(CCObject* pObject) {
    CCArray* pArray = new CCArray();
    pArray->initWithObject(pObject);
    pArray->autorelease();
    return pArray;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    CCArray* pArray = new CCArray(capacity);
    pArray->autorelease();
    return pArray;
}

// This goes through copyWithZone, so elements that can be copied are copied, not shared. The copy
// arrives owned by the caller, and autorelease hands that reference to the pool.
CCArray* CCArray::createWithArray(CCArray* otherArray) {
    if (otherArray == nullptr) {
        return nullptr;
    }
    CCArray* pRet = static_cast<CCArray*>(otherArray->copy());
    pRet->autorelease();
    return pRet;
}

CCArray* CCArray::createWithContentsOfFile(const char* pFileName) {
    CCArray* pRet = createWithContentsOfFileThreadSafe(pFileName);
    if (pRet != nullptr) {
        pRet->autorelease();
    }
    return pRet;
}

// The result is not autoreleased: the caller must release it, or autorelease it as
// createWithContentsOfFile does. Since emptiness is the failure test, a readable file that holds
// an empty array also gives null.
CCArray* CCArray::createWithContentsOfFileThreadSafe(const char* pFileName) {
    if (pFileName == nullptr) {
        return nullptr;
    }
    CCArray* pRet = CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(pFileName);
    // The reader answers an empty array for a file it cannot read.
    if (pRet != nullptr && pRet->count() == 0) {
        pRet->release();
        pRet = nullptr;
    }
    return pRet;
}

bool CCArray::init() {
    return initWithCapacity(1);
}

bool CCArray::initWithObject(CCObject* pObject) {
    initWithCapacity(1);
    addObject(pObject);
    return true;
}

// Earlier contents are dropped before the first argument is checked, so a null first argument
// returns false and leaves the array empty. As in create, a null pointer must end the list.
bool CCArray::initWithObjects(CCObject* pObject, ...) {
    initWithCapacity(1);
    if (pObject == nullptr) {
        return false;
    }
    addObject(pObject);
    va_list args;
    va_start(args, pObject);
    for (CCObject* i = va_arg(args, CCObject*); i != nullptr; i = va_arg(args, CCObject*)) {
        addObject(i);
    }
    va_end(args);
    return true;
}

// Calling this on an array in use empties it, because the old storage is freed and replaced. The
// constructors set data to null first so that the free here never sees an uninitialised pointer.
bool CCArray::initWithCapacity(unsigned int capacity) {
    // The capacity is a reservation the array grows past anyway; one that a
    // script or a file names may be any number, and reserving -1 (2^32 - 1)
    // pointers is 32 GiB.
    const unsigned int kMaxReserved = 1u << 20;
    if (capacity > kMaxReserved) {
        CCLog("CCArray::initWithCapacity: %u reserved as %u", capacity, kMaxReserved);
        capacity = kMaxReserved;
    }
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

bool CCArray::initWithArray(CCArray* otherArray) {
    // Read the other array before freeing ours: they may be the same.
    ccArray* fresh = ccArrayNew(otherArray != nullptr ? otherArray->count() : 1);
    if (otherArray != nullptr) {
        ccArrayAppendArray(fresh, otherArray->data);
    }
    ccArrayFree(data);
    data = fresh;
    return true;
}

unsigned int CCArray::count() const {
    return data->num;
}

unsigned int CCArray::capacity() const {
    return data->max;
}

unsigned int CCArray::indexOfObject(CCObject* object) const {
    return ccArrayGetIndexOfObject(data, object);
}

// A bad index is logged and answered with null, so callers that compute an index must be ready for
// null.
CCObject* CCArray::objectAtIndex(unsigned int index) {
    if (index >= data->num) {
        CCLog("CCArray::objectAtIndex: index %u out of range (count %u)", index, data->num);
        return nullptr;
    }
    return data->arr[index];
}

CCObject* CCArray::lastObject() {
    return data->num > 0 ? data->arr[data->num - 1] : nullptr;
}

CCObject* CCArray::randomObject() {
    if (data->num == 0) {
        return nullptr;
    }
    // Scales rand() by 2^-31 into a fraction of the array. With 3 elements, a fraction of 0.5
    // gives 1.5, which truncates to index 1. A rand() of 2147483647 rounds up to 2^31 as a float,
    // making r exactly 1, and the check below turns that into index 0.
    float r = static_cast<float>(rand()) * (1.0f / 2147483648.0f);
    if (r == 1.0f) {  // rounding of values near 2^31
        r = 0.0f;
    }
    unsigned int index = static_cast<unsigned int>(static_cast<float>(data->num) * r);
    if (index >= data->num) {  // float rounding near the top
        index = data->num - 1;
    }
    return data->arr[index];
}

bool CCArray::containsObject(CCObject* object) const {
    return ccArrayContainsObject(data, object);
}

// Order counts: elements are compared pairwise through the isEqual of this array's element. The
// count check comes first, so the loop can index the other array without a range test, and two
// empty arrays are equal.
bool CCArray::isEqualToArray(CCArray* pOtherArray) {
    if (pOtherArray == nullptr || pOtherArray->count() != count()) {
        return false;
    }
    for (unsigned int i = 0; i < data->num; ++i) {
        if (!data->arr[i]->isEqual(pOtherArray->data->arr[i])) {
            return false;
        }
    }
    return true;
}

void CCArray::addObject(CCObject* object) {
    if (object == nullptr) {
        CCLogCall("CCArray::addObject: null object ignored");
        return;
    }
    ccArrayAppendObjectWithResize(data, object);
}

void CCArray::addObjectsFromArray(CCArray* otherArray) {
    if (otherArray == nullptr) {
        return;
    }
    ccArrayAppendArrayWithResize(data, otherArray->data);
}

// An index equal to the count is accepted and appends; only larger ones are refused.
void CCArray::insertObject(CCObject* object, unsigned int index) {
    if (object == nullptr || index > data->num) {
        CCLogCall("CCArray::insertObject: %s ignored", object == nullptr ? "null object" : "index out of range");
        return;
    }
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeLastObject(bool bReleaseObj) {
    if (data->num == 0) {
        return;
    }
    ccArrayRemoveObjectAtIndex(data, data->num - 1, bReleaseObj);
}

void CCArray::removeObject(CCObject* object, bool bReleaseObj) {
    ccArrayRemoveObject(data, object, bReleaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj) {
    if (index >= data->num) {
        CCLog("CCArray::removeObjectAtIndex: index %u out of range (count %u)", index, data->num);
        return;
    }
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeObjectsInArray(CCArray* otherArray) {
    // Passing the array itself would mean walking a list while removing from it, so that case
    // becomes a plain removal of everything.
    if (otherArray == nullptr || otherArray == this) {
        if (otherArray == this) {
            removeAllObjects();
        }
        return;
    }
    ccArrayRemoveArray(data, otherArray->data);
}

void CCArray::removeAllObjects() {
    // A released object may be this array's last owner (the array holds
    // itself, or the container that holds it): it lives until the walk ends.
    retain();
    ccArrayRemoveAllObjects(data);
    release();
}

void CCArray::fastRemoveObject(CCObject* object) {
    ccArrayFastRemoveObject(data, object);
}

void CCArray::fastRemoveObjectAtIndex(unsigned int index) {
    if (index >= data->num) {
        CCLog("CCArray::fastRemoveObjectAtIndex: index %u out of range (count %u)", index, data->num);
        return;
    }
    ccArrayFastRemoveObjectAtIndex(data, index);
}

// Nothing moves unless both objects are found, so a missing one leaves the order untouched.
void CCArray::exchangeObject(CCObject* object1, CCObject* object2) {
    const unsigned int index1 = ccArrayGetIndexOfObject(data, object1);
    if (index1 == CC_INVALID_INDEX) {
        return;
    }
    const unsigned int index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == CC_INVALID_INDEX) {
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
    if (index1 >= data->num || index2 >= data->num) {
        CCLog("CCArray::exchangeObjectAtIndex: index out of range (count %u)", data->num);
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject) {
    CC_UNUSED_PARAM(bReleaseObject);
    if (pObject == nullptr || uIndex >= data->num) {
        CCLogCall("CCArray::replaceObjectAtIndex: %s ignored", pObject == nullptr ? "null object" : "index out of range");
        return;
    }
    // Inserting first pushes the old element up to uIndex + 1, which is why the removal uses that
    // index. The order also matters when pObject is already the element in that slot: the array
    // takes its new reference before dropping the old one.
    ccArrayInsertObjectAtIndex(data, pObject, uIndex);
    ccArrayRemoveObjectAtIndex(data, uIndex + 1);
}

void CCArray::reverseObjects() {
    if (data->num > 1) {
        // Half the count, rounded down, is the number of swaps. With 5 elements, 0 swaps with 4
        // and 1 with 3, and the middle one stays. The test above keeps num - 1 from wrapping round
        // on an empty array.
        const int count = static_cast<int>(floorf(data->num / 2.f));
        const unsigned int maxIndex = data->num - 1;
        for (int i = 0; i < count; ++i) {
            ccArraySwapObjectsAtIndexes(data, static_cast<unsigned int>(i), maxIndex - static_cast<unsigned int>(i));
        }
    }
}

void CCArray::reduceMemoryFootprint() {
    ccArrayShrink(data);
}

CCObject* CCArray::copyWithZone(CCZone* pZone) {
    CCAssert(pZone == nullptr, "CCArray should not be inherited.");
    CC_UNUSED_PARAM(pZone);
    CCArray* pArray = new CCArray();
    pArray->initWithCapacity(data->num > 0 ? data->num : 1);
    // The scope stays alive until the return, covering every nested copy() made in the loop. An
    // element that shares() picks out is added as it is, without calling copy().
    CCContainerCopyScope scope(this);
    for (unsigned int i = 0; i < data->num; ++i) {
        CCObject* pElement = data->arr[i];
        CCObject* pCopy = CCContainerCopyScope::shares(pElement) ? nullptr : pElement->copy();
        if (pCopy != nullptr) {
            pArray->addObject(pCopy);
            // The array now holds its own reference, so the one that came from copy() is dropped;
            // keeping it would leak the element.
            pCopy->release();
        } else {
            // Boxed numbers and plain objects do not copy: share them.
            pArray->addObject(pElement);
        }
    }
    return pArray;
}

void CCArray::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}
