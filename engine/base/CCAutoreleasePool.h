// CCAutoreleasePool.h: the pool that releases autoreleased objects at the end of
// a frame, and the stack of pools.
#ifndef ENGINE_BASE_CCAUTORELEASEPOOL_H
#define ENGINE_BASE_CCAUTORELEASEPOOL_H

#include "base/CCObject.h"

class CCArray;

class CCAutoreleasePool : public CCObject {
public:
    CCAutoreleasePool();
    ~CCAutoreleasePool() override;

    // Takes over the caller's reference: the net count is unchanged.
    void addObject(CCObject* pObject);
    // Drops every entry of the object without releasing it (it is being destroyed).
    void removeObject(CCObject* pObject);
    // Releases each entry once, last to first.
    void clear();

    unsigned int count() const;
    bool contains(CCObject* pObject) const;

private:
    CCArray* m_pManagedObjectArray;
};

// Main thread only, like every retain, release and autorelease.
class CCPoolManager {
public:
    CCPoolManager();
    ~CCPoolManager();

    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();

    // Clears every pool of the stack and keeps them.
    void finalize();
    void push();
    // Clears the current pool; destroys it unless it is the only one.
    void pop();

    // Called by an object's destructor: drops its entries from every pool.
    void removeObject(CCObject* pObject);
    // Pushes a first pool when there is none.
    void addObject(CCObject* pObject);

    // Null until the first push.
    CCAutoreleasePool* getCurReleasePool() const { return m_pCurReleasePool; }
    unsigned int getPoolCount() const;

    CCPoolManager(const CCPoolManager&) = delete;
    CCPoolManager& operator=(const CCPoolManager&) = delete;

private:
    CCArray* m_pReleasePoolStack;
    CCAutoreleasePool* m_pCurReleasePool;
};

#endif
