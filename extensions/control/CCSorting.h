// CCSorting.h: objects keyed by an unsigned id and an array kept in ascending
// id order (the table view's shown and free cells).
#ifndef EXTENSIONS_CONTROL_CCSORTING_H
#define EXTENSIONS_CONTROL_CCSORTING_H

#include "base/CCArray.h"


class CCSortableObject {
public:
    virtual ~CCSortableObject() = default;
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

// A bare key to search a sorted array with.
class CCSortedObject : public CCObject, public CCSortableObject {
public:
    CCSortedObject() : m_objectID(0) {}
    void setObjectID(unsigned int objectID) override { m_objectID = objectID; }
    unsigned int getObjectID() override { return m_objectID; }

private:
    unsigned int m_objectID;
};

// Holds only objects that are also CCSortableObject.
class CCArrayForObjectSorting : public CCArray {
public:
    static CCArrayForObjectSorting* create();

    void insertSortedObject(CCSortableObject* object);
    void removeSortedObject(CCSortableObject* object);
    // The position of object, or where it would go; CC_INVALID_INDEX for null.
    unsigned int indexOfSortedObject(CCSortableObject* object);
    CCObject* objectWithObjectID(unsigned int objectID);
};

#endif
