// CCSorting.cpp: the id-ordered array.
#include "control/CCSorting.h"

namespace {

// The array stores CCObject pointers, and CCSortableObject is an unrelated base, so a run-time
// cast crosses between them; it gives null for an element without an id.
CCSortableObject* sortable(CCObject* object) { return dynamic_cast<CCSortableObject*>(object); }

}  // namespace

CCArrayForObjectSorting* CCArrayForObjectSorting::create() {
    CCArrayForObjectSorting* array = new CCArrayForObjectSorting();
    array->init();
    array->autorelease();
    return array;
}

// Duplicate ids are not refused: the newcomer goes in front of the first element with the same id.
void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object) {
    CCObject* obj = dynamic_cast<CCObject*>(object);
    if (obj == nullptr) return;
    insertObject(obj, indexOfSortedObject(object));
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object) {
    if (count() == 0 || object == nullptr) return;
    const unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* found = sortable(objectAtIndex(idx));
        // The index may be only an insertion point, so the id is compared first. The match is by
        // id, not by pointer: another object with that id would be removed.
        if (found != nullptr && found->getObjectID() == object->getObjectID()) removeObjectAtIndex(idx);
    }
}

unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object) {
    if (object == nullptr) return CC_INVALID_INDEX;
    const unsigned int id = object->getObjectID();
    unsigned int prevId = 0;
    for (unsigned int i = 0; i < count(); ++i) {
        CCSortableObject* current = sortable(objectAtIndex(i));
        const unsigned int curId = current != nullptr ? current->getObjectID() : 0;
        // With ids 10, 20, 30, searching 20 gives 1, 25 gives 2 and 40 runs through to count(), 3.
        if (id == curId || (id >= prevId && id < curId)) return i;
        prevId = curId;
    }
    return count();
}

CCObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int objectID) {
    if (count() == 0) return nullptr;
    // A stack key just to carry the id into the search; it is never stored.
    CCSortedObject key;
    key.setObjectID(objectID);
    const unsigned int idx = indexOfSortedObject(&key);
    if (idx < count()) {
        CCObject* obj = objectAtIndex(idx);
        CCSortableObject* found = sortable(obj);
        if (found != nullptr && found->getObjectID() == objectID) return obj;
    }
    return nullptr;
}
