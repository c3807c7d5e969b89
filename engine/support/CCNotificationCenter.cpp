// CCNotificationCenter.cpp: named notifications to native and script observers.
#include "support/CCNotificationCenter.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ccMacros.h"
#include "script_support/CCScriptSupport.h"

namespace {
// Delivers named notifications to observers that are either a native target with a selector or a
// script handler. Two maps work together: one holds the observers by a rising registration number,
// which sets the delivery order, and the other finds that number from target, target id and name.
// Both change together on registration and removal, so an entry in one has its partner in the
// other. A post takes a retained snapshot of matching observers and then calls them, so handlers
// may register, unregister or post again meanwhile.
CCNotificationCenter* s_sharedNotifCenter = nullptr;

// A null on either side never matches, not even another null.
bool sameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

bool CCNotificationCenter::ObserverKey::operator<(const ObserverKey& other) const {
    // Target and id come before the name, so one target's registrations lie side by side;
    // removeAllObservers depends on that.
    return std::tie(target, targetId, name) < std::tie(other.target, other.targetId, other.name);
}

CCNotificationCenter::ObserverKey CCNotificationCenter::keyOf(CCObject* target, const char* name) {
    // The id as the observer keeps it: a later object at a gone target's
    // address is another target.
    return ObserverKey{reinterpret_cast<std::uintptr_t>(target), target != nullptr ? target->m_uID : 0u,
                       name != nullptr ? name : ""};
}

CCNotificationCenter::CCNotificationCenter() : m_nextOrder(0), m_scriptHandler(0), m_pPostingObserver(nullptr) {}

CCNotificationCenter::~CCNotificationCenter() {
    std::map<unsigned long long, CCNotificationObserver*> observers;
    // The maps are emptied before the first release, because an observer's destructor can call
    // into the script engine and should find no half-released entries here.
    observers.swap(m_observers);
    m_registered.clear();
    for (const auto& entry : observers) entry.second->release();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    if (!s_sharedNotifCenter) {
        s_sharedNotifCenter = new CCNotificationCenter();
    }
    return s_sharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter() { CC_SAFE_RELEASE_NULL(s_sharedNotifCenter); }

void CCNotificationCenter::append(ObserverKey key, CCNotificationObserver* observer) {
    // Numbers are not reused: if A has 0 and B has 1, removing A and adding it again gives it 2,
    // and B is then called first.
    const unsigned long long order = m_nextOrder++;
    m_observers.emplace(order, observer);
    m_registered.emplace(std::move(key), order);
}

void CCNotificationCenter::remove(Registry::iterator registered) {
    // The lookup needs no end check, since append fills both maps and every removal clears both.
    const auto at = m_observers.find(registered->second);
    CCNotificationObserver* observer = at->second;
    m_observers.erase(at);
    m_registered.erase(registered);
    // Removing it ends it at once, unless a post under way still holds it.
    observer->release();
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* obj) {
    if (!name) {
        CCLogCall("CCNotificationCenter::addObserver: the name is null");
        return;
    }
    ObserverKey key = keyOf(target, name);
    // The selector and object are not part of the key, so a second registration for the same
    // target and name is dropped and the first one stays, whether native or script.
    if (m_registered.count(key) != 0) {
        return;
    }
    append(std::move(key), new CCNotificationObserver(target, selector, name, obj));
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    if (!name) return;
    const auto registered = m_registered.find(keyOf(target, name));
    if (registered != m_registered.end()) remove(registered);
}

void CCNotificationCenter::registerScriptObserver(CCObject* target, int handler, const char* name) {
    if (!name) {
        CCLogCall("CCNotificationCenter::registerScriptObserver: the name is null");
    }
    if (!name || m_registered.count(keyOf(target, name)) != 0) {
        // Nobody else will ever give this handler back.
        if (handler != 0) {
            if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
                engine->removeScriptHandler(handler);
            }
        }
        return;
    }
    CCNotificationObserver* observer = new CCNotificationObserver(target, nullptr, name, nullptr);
    // From here the observer owns the handler and gives it back to the engine in its destructor.
    observer->setHandler(handler);
    append(keyOf(target, name), observer);
}

void CCNotificationCenter::unregisterScriptObserver(CCObject* target, const char* name) {
    // A target has one observer per name.
    removeObserver(target, name);
}

int CCNotificationCenter::removeAllObservers(CCObject* target) {
    // The target's observers come together. All leave the centre before any is
    // let go of, the latest registered first.
    const ObserverKey first = keyOf(target, "");
    std::vector<std::pair<unsigned long long, CCNotificationObserver*>> removed;
    // The empty string sorts before every other name, so this lands on the target's first
    // registration, if it has one.
    auto it = m_registered.lower_bound(first);
    while (it != m_registered.end() && it->first.target == first.target && it->first.targetId == first.targetId) {
        const auto at = m_observers.find(it->second);
        removed.emplace_back(at->first, at->second);
        m_observers.erase(at);
        it = m_registered.erase(it);
    }
    // The registry yields names alphabetically, so the numbers must be sorted: "a" with number 5
    // and "b" with number 2 are released as 5, then 2.
    std::sort(removed.begin(), removed.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : removed) entry.second->release();
    return static_cast<int>(removed.size());
}

void CCNotificationCenter::postNotification(const char* name) { postNotification(name, nullptr); }

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (!name) {
        return;
    }
    // Held for the post: an observer may release the centre (purge it).
    retain();
    // The post walks the observers as they were when it started: those
    // unregistered during the post live (and keep their handlers) until it ends.
    std::vector<CCNotificationObserver*> heard;
    for (const auto& entry : m_observers) {
        CCNotificationObserver* observer = entry.second;
        if (!sameName(observer->getName(), name)) {
            continue;
        }
        // The object filters only when both sides give one. An observer registered for A hears
        // posts with A or with null, but not with B; one registered with null hears them all.
        if (observer->getObject() != object && observer->getObject() != nullptr && object != nullptr) {
            continue;
        }
        observer->retain();
        heard.push_back(observer);
    }

    for (CCNotificationObserver* observer : heard) {
        if (observer->getHandler() != 0) {
            CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
            if (engine) {
                CCNotificationObserver* outer = m_pPostingObserver;
                // Several script observers can share a name, so this marks whose handler
                // getObserverHandlerByName returns during the call. The previous value is put back
                // afterwards because a handler may itself post.
                m_pPostingObserver = observer;
                engine->executeNotificationEvent(this, name);
                m_pPostingObserver = outer;
            }
        } else {
            observer->performSelector(object);
        }
    }
    for (CCNotificationObserver* observer : heard) observer->release();
    // This may destroy the centre if it was purged during the post, so no member may be touched
    // after it.
    release();
}

int CCNotificationCenter::getObserverHandlerByName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    if (m_pPostingObserver && sameName(m_pPostingObserver->getName(), name)) {
        return m_pPostingObserver->getHandler();
    }
    for (const auto& entry : m_observers) {
        if (sameName(entry.second->getName(), name)) {
            // Outside a script call, the earliest registered observer of that name answers. A
            // native one gives 0, while -1 means there is none.
            return entry.second->getHandler();
        }
    }
    return -1;
}

unsigned int CCNotificationCenter::getObserverCount() const { return static_cast<unsigned int>(m_observers.size()); }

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
