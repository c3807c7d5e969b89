// CCObject.cpp: reference counting, autorelease hand-off and the report of a
// destroyed object to the script engine.
#include "base/CCObject.h"

#include <atomic>

#include "base/CCAutoreleasePool.h"
#include "base/CCDataVisitor.h"
#include "script_support/CCScriptSupport.h"

namespace {
// Atomic: the armature loader thread builds records (never shared while it
// does) and each takes an id. Reference counts need no atomics: an object is
// only ever counted by one thread at a time.
std::atomic<unsigned int> s_uObjectCount{0};
}  // namespace

CCObject* CCCopying::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    return nullptr;
}

CCObject::CCObject() : m_uID(++s_uObjectCount), m_nLuaID(0), m_uReference(1), m_uAutoReleaseCount(0) {}

CCObject::CCObject(const CCObject& other)
    : CCCopying(other), m_uID(++s_uObjectCount), m_nLuaID(0), m_uReference(1), m_uAutoReleaseCount(0) {}

CCObject& CCObject::operator=(const CCObject& other) {
    CC_UNUSED_PARAM(other);
    return *this;
}

CCObject::~CCObject() {
    // Released more often than retained while still pooled: the pools must not
    // touch this object again.
    if (m_uAutoReleaseCount > 0) {
        CCPoolManager::sharedPoolManager()->removeObject(this);
    }

    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nLuaID != 0) {
        if (pEngine != nullptr) {
            pEngine->removeScriptObjectByCCObject(this);
        }
    } else if (pEngine != nullptr && pEngine->getScriptType() == kScriptTypeOther) {
        pEngine->removeScriptObjectByCCObject(this);
    }
}

void CCObject::release() {
    CCAssert(m_uReference > 0, "reference count should be greater than 0");
    --m_uReference;
    if (m_uReference == 0) {
        delete this;
    }
}

void CCObject::retain() {
    CCAssert(m_uReference > 0, "reference count should be greater than 0");
    ++m_uReference;
}

CCObject* CCObject::autorelease() {
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

CCObject* CCObject::copy() {
    return copyWithZone(nullptr);
}

bool CCObject::isSingleReference() const {
    return m_uReference == 1;
}

unsigned int CCObject::retainCount() const {
    return m_uReference;
}

bool CCObject::isEqual(const CCObject* pObject) {
    return this == pObject;
}

void CCObject::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visitObject(this);
}
