// CCSet.h: the set of retained objects in which touches travel, ordered by
// address.
#ifndef ENGINE_BASE_CCSET_H
#define ENGINE_BASE_CCSET_H

#include <set>

#include "base/CCObject.h"

typedef std::set<CCObject*>::iterator CCSetIterator;

class CCSet : public CCObject {
public:
    CCSet();
    // Holds the same objects, each retained once more.
    CCSet(const CCSet& rSetObject);
    CCSet& operator=(const CCSet&) = delete;
    ~CCSet() override;

    // Autoreleased.
    static CCSet* create();

    // Owned by the caller: the same objects, each retained once more.
    CCSet* copy();
    CCSet* mutableCopy();

    int count();
    // Retains the object only when it is not in the set yet; null is refused.
    void addObject(CCObject* pObject);
    // Releases the object when the set held it.
    void removeObject(CCObject* pObject);
    void removeAllObjects();
    bool containsObject(CCObject* pObject);

    CCSetIterator begin();
    CCSetIterator end();
    // The object with the lowest address; null when empty.
    CCObject* anyObject();

    void acceptVisitor(CCDataVisitor& visitor) override;

private:
    std::set<CCObject*>* m_pSet;
};

#endif
