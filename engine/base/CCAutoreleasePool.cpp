// CCAutoreleasePool.cpp: autorelease pools and the stack that holds them.
#include "base/CCAutoreleasePool.h"

#include "base/CCArray.h"

namespace {
CCPoolManager* s_pPoolManager = nullptr;
}  // namespace

CCAutoreleasePool::CCAutoreleasePool() : m_pManagedObjectArray(new CCArray()) {
    m_pManagedObjectArray->initWithCapacity(1);
}

CCAutoreleasePool::~CCAutoreleasePool() {
    // Normally empty by now; objects that destructors autoreleased while the
    // pool was last cleared are released here with their counts kept right.
    while (m_pManagedObjectArray->count() > 0) {
        clear();
    }
    CC_SAFE_DELETE(m_pManagedObjectArray);
}

void CCAutoreleasePool::addObject(CCObject* pObject) {
    m_pManagedObjectArray->addObject(pObject);
    CCAssert(pObject->m_uReference > 1, "reference count should be greater than 1");
    ++pObject->m_uAutoReleaseCount;
    pObject->release();  // the pool now holds the reference the caller gave up
}

void CCAutoreleasePool::removeObject(CCObject* pObject) {
    // Every entry goes, whatever the count says: the object is being destroyed,
    // and a pool must never hold a pointer to freed memory.
    ccArray* arr = m_pManagedObjectArray->data;
    unsigned int kept = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] != pObject) {
            arr->arr[kept++] = arr->arr[i];
        }
    }
    arr->num = kept;
}

void CCAutoreleasePool::clear() {
    if (m_pManagedObjectArray->count() == 0) {
        return;
    }
    // Objects autoreleased by the destructors that run below go to a fresh array
    // (released at the next clear) instead of the one being emptied.
    CCArray* draining = m_pManagedObjectArray;
    m_pManagedObjectArray = new CCArray();
    m_pManagedObjectArray->initWithCapacity(1);

    CCObject* pObj = nullptr;
    CCARRAY_FOREACH_REVERSE(draining, pObj) {
        --pObj->m_uAutoReleaseCount;
    }
    draining->removeAllObjects();
    draining->release();
}

unsigned int CCAutoreleasePool::count() const {
    return m_pManagedObjectArray->count();
}

bool CCAutoreleasePool::contains(CCObject* pObject) const {
    return m_pManagedObjectArray->containsObject(pObject);
}

CCPoolManager* CCPoolManager::sharedPoolManager() {
    if (s_pPoolManager == nullptr) {
        s_pPoolManager = new CCPoolManager();
    }
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager() {
    // Forgotten first: a destructor that runs during the teardown and
    // autoreleases gets a new manager instead of this half-deleted one.
    CCPoolManager* pManager = s_pPoolManager;
    s_pPoolManager = nullptr;
    delete pManager;
}

CCPoolManager::CCPoolManager() : m_pReleasePoolStack(new CCArray()), m_pCurReleasePool(nullptr) {
    m_pReleasePoolStack->initWithCapacity(1);
}

CCPoolManager::~CCPoolManager() {
    finalize();
    m_pCurReleasePool = nullptr;
    // Objects destroyed from here on may still ask for the manager; they must
    // find no pools rather than a half-deleted stack.
    CCArray* stack = m_pReleasePoolStack;
    m_pReleasePoolStack = nullptr;
    stack->release();
}

void CCPoolManager::finalize() {
    if (m_pReleasePoolStack == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < m_pReleasePoolStack->count(); ++i) {
        static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(i))->clear();
    }
}

void CCPoolManager::push() {
    CCAutoreleasePool* pPool = new CCAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pReleasePoolStack->addObject(pPool);
    pPool->release();  // the stack is the only owner
}

void CCPoolManager::pop() {
    if (m_pCurReleasePool == nullptr) {
        return;
    }
    const unsigned int nCount = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    if (nCount > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(nCount - 1);
        m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(nCount - 2));
    }
}

void CCPoolManager::removeObject(CCObject* pObject) {
    // An object pooled in an outer pool may die while an inner pool is current:
    // every pool of the stack is searched.
    if (m_pReleasePoolStack == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < m_pReleasePoolStack->count(); ++i) {
        static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(i))->removeObject(pObject);
    }
}

void CCPoolManager::addObject(CCObject* pObject) {
    if (m_pCurReleasePool == nullptr) {
        push();
    }
    m_pCurReleasePool->addObject(pObject);
}

unsigned int CCPoolManager::getPoolCount() const {
    return m_pReleasePoolStack != nullptr ? m_pReleasePoolStack->count() : 0;
}
