// CCArray.h: the reference-counted array of retained objects.
#ifndef ENGINE_BASE_CCARRAY_H
#define ENGINE_BASE_CCARRAY_H

#include <string>

#include "base/ccCArray.h"

// Index arguments out of range (at or past the count; past it for insertion)
// do nothing and answer null or false: scripts reach these with their own
// numbers.
class CCArray : public CCObject {
public:
    ~CCArray() override;

    // Each autoreleased.
    static CCArray* create();
    // Objects up to a terminating null; null when the first is null.
    static CCArray* create(CCObject* pObject, ...) __attribute__((sentinel));
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* createWithCapacity(unsigned int capacity);
    // A deep copy: the new array holds copies of the elements.
    static CCArray* createWithArray(CCArray* otherArray);
    // A property-list array read through the file utilities; null when the file
    // yields nothing.
    static CCArray* createWithContentsOfFile(const char* pFileName);
    // The same, owned by the caller and never autoreleased.
    static CCArray* createWithContentsOfFileThreadSafe(const char* pFileName);

    // Each empties the array first and answers true.
    bool init();
    bool initWithObject(CCObject* pObject);
    bool initWithObjects(CCObject* pObject, ...) __attribute__((sentinel));
    bool initWithCapacity(unsigned int capacity);
    // Shallow: the same objects, retained.
    bool initWithArray(CCArray* otherArray);

    unsigned int count() const;
    unsigned int capacity() const;
    // CC_INVALID_INDEX when absent.
    unsigned int indexOfObject(CCObject* object) const;
    // Null when the index is out of range.
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();
    CCObject* randomObject();
    bool containsObject(CCObject* object) const;
    // Same count and pairwise isEqual.
    bool isEqualToArray(CCArray* pOtherArray);

    // Null objects are refused.
    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    // index at most count.
    void insertObject(CCObject* object, unsigned int index);

    void removeLastObject(bool bReleaseObj = true);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeObjectsInArray(CCArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    // The element at index is released whatever bReleaseObject says.
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    CCObject* copyWithZone(CCZone* pZone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

    // Holds the elements; public for the engine's fast walks (CCARRAY_FOREACH).
    ccArray* data;

    CCArray();
    explicit CCArray(unsigned int capacity);
};

#endif
