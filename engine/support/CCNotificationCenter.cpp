// CCNotificationCenter.cpp: named notifications to native and script observers.
#include "support/CCNotificationCenter.h"

#include <cstring>

#include "base/CCArray.h"
#include "base/ccMacros.h"
#include "script_support/CCScriptSupport.h"

namespace {
CCNotificationCenter* s_sharedNotifCenter = nullptr;

bool sameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Whether observer is what target registered under name: a target has one
// observer per name.
bool registeredAs(CCNotificationObserver* observer, CCObject* target, const char* name) {
    return sameName(observer->getName(), name) && observer->isTarget(target);
}
}  // namespace

CCNotificationCenter::CCNotificationCenter() : m_scriptHandler(0), m_pPostingObserver(nullptr) {
    m_observers = CCArray::createWithCapacity(3);
    m_observers->retain();
}

CCNotificationCenter::~CCNotificationCenter() { m_observers->release(); }

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    if (!s_sharedNotifCenter) {
        s_sharedNotifCenter = new CCNotificationCenter();
    }
    return s_sharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter() { CC_SAFE_RELEASE_NULL(s_sharedNotifCenter); }

bool CCNotificationCenter::observerExisted(CCObject* target, const char* name) {
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (registeredAs(observer, target, name)) {
            return true;
        }
    }
    return false;
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* obj) {
    if (!name) {
        CCLogCall("CCNotificationCenter::addObserver: the name is null");
        return;
    }
    if (observerExisted(target, name)) {
        return;
    }
    // Owned by the list alone, so that removing it ends it at once.
    CCNotificationObserver* observer = new CCNotificationObserver(target, selector, name, obj);
    m_observers->addObject(observer);
    observer->release();
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (registeredAs(observer, target, name)) {
            m_observers->removeObject(observer);
            return;
        }
    }
}

void CCNotificationCenter::registerScriptObserver(CCObject* target, int handler, const char* name) {
    if (!name) {
        CCLogCall("CCNotificationCenter::registerScriptObserver: the name is null");
    }
    if (!name || observerExisted(target, name)) {
        // Nobody else will ever give this handler back.
        if (handler != 0) {
            if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
                engine->removeScriptHandler(handler);
            }
        }
        return;
    }
    CCNotificationObserver* observer = new CCNotificationObserver(target, nullptr, name, nullptr);
    observer->setHandler(handler);
    m_observers->addObject(observer);
    observer->release();
}

void CCNotificationCenter::unregisterScriptObserver(CCObject* target, const char* name) {
    // Walked backwards so that removal does not skip anything.
    for (unsigned int i = m_observers->count(); i > 0; --i) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(m_observers->objectAtIndex(i - 1));
        if (registeredAs(observer, target, name)) {
            m_observers->removeObjectAtIndex(i - 1);
        }
    }
}

int CCNotificationCenter::removeAllObservers(CCObject* target) {
    int removed = 0;
    for (unsigned int i = m_observers->count(); i > 0; --i) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(m_observers->objectAtIndex(i - 1));
        if (observer->isTarget(target)) {
            m_observers->removeObjectAtIndex(i - 1);
            ++removed;
        }
    }
    return removed;
}

void CCNotificationCenter::postNotification(const char* name) { postNotification(name, nullptr); }

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (!name) {
        return;
    }
    // Held for the post: an observer may release the centre (purge it).
    retain();
    // Observers unregistered during the post live (and keep their handlers) until it ends.
    CCArray* observersCopy = new CCArray(m_observers->capacity());
    observersCopy->addObjectsFromArray(m_observers);

    CCObject* obj = nullptr;
    CCARRAY_FOREACH(observersCopy, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (!sameName(observer->getName(), name)) {
            continue;
        }
        if (observer->getObject() != object && observer->getObject() != nullptr && object != nullptr) {
            continue;
        }
        if (observer->getHandler() != 0) {
            CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
            if (engine) {
                CCNotificationObserver* outer = m_pPostingObserver;
                m_pPostingObserver = observer;
                engine->executeNotificationEvent(this, name);
                m_pPostingObserver = outer;
            }
        } else {
            observer->performSelector(object);
        }
    }
    observersCopy->release();
    release();
}

int CCNotificationCenter::getObserverHandlerByName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    if (m_pPostingObserver && sameName(m_pPostingObserver->getName(), name)) {
        return m_pPostingObserver->getHandler();
    }
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (sameName(observer->getName(), name)) {
            return observer->getHandler();
        }
    }
    return -1;
}

unsigned int CCNotificationCenter::getObserverCount() const { return m_observers->count(); }

CCNotificationObserver::CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                               CCObject* obj)
    : m_target(target),
      m_targetId(target != nullptr ? target->m_uID : 0),
      m_selector(selector),
      m_name(name ? name : ""),
      m_object(obj),
      m_nHandler(0) {}

CCNotificationObserver::~CCNotificationObserver() {
    if (m_nHandler != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->removeScriptHandler(m_nHandler);
        }
        m_nHandler = 0;
    }
}

bool CCNotificationObserver::isTarget(const CCObject* target) const {
    // Objects draw their ids from one counter: a target that goes without
    // unregistering leaves an id no later object at its address has.
    return m_target == target && m_targetId == (target != nullptr ? target->m_uID : 0);
}

void CCNotificationObserver::performSelector(CCObject* obj) {
    if (m_target && m_selector) {
        (m_target->*m_selector)(obj ? obj : m_object);
    }
}
