// CCNotificationCenter.h: a process-wide publish/subscribe hub keyed by
// notification name. Observers are script functions or native selectors.
#ifndef ENGINE_SUPPORT_CCNOTIFICATIONCENTER_H
#define ENGINE_SUPPORT_CCNOTIFICATIONCENTER_H

#include <cstdint>
#include <map>
#include <string>

#include "base/CCObject.h"

class CCNotificationObserver : public CCObject {
public:
    // Target and object are not retained; the name is copied.
    CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    // Gives a script handler back to the script engine.
    ~CCNotificationObserver() override;

    // Calls the selector on the target with the object given, or with the
    // observer's own object when none is given.
    void performSelector(CCObject* obj);

    virtual CCObject* getTarget() const { return m_target; }
    virtual SEL_CallFuncO getSelector() const { return m_selector; }
    virtual const char* getName() const { return m_name.c_str(); }
    virtual CCObject* getObject() const { return m_object; }
    virtual int getHandler() const { return m_nHandler; }
    virtual void setHandler(int var) { m_nHandler = var; }

    // Whether the target is this observer's own: the same object, not another
    // made later where a target that went without unregistering stood. The
    // target itself is never read.
    bool isTarget(const CCObject* target) const;

private:
    CCObject* m_target;
    unsigned int m_targetId;
    SEL_CallFuncO m_selector;
    std::string m_name;
    CCObject* m_object;
    int m_nHandler;
};

class CCNotificationCenter : public CCObject {
public:
    // Scripts may also make a centre of their own.
    CCNotificationCenter();
    ~CCNotificationCenter() override;

    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    // A native observer; nothing when the same target already observes the name.
    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    void removeObserver(CCObject* target, const char* name);

    // The centre owns the handler from here on. Nothing (and the handler is
    // given back) when the same target already observes the name.
    void registerScriptObserver(CCObject* target, int handler, const char* name);
    // Removes the target's observers of the name and gives their handlers back.
    void unregisterScriptObserver(CCObject* target, const char* name);
    // Returns how many observers were removed.
    int removeAllObservers(CCObject* target);

    // Observers of the name whose object is the posted one, or who observe any
    // object, or all of them when the posted object is null. Observers may
    // register and unregister during the post; the post walks the list as it
    // was when it started.
    void postNotification(const char* name);
    void postNotification(const char* name, CCObject* object);

    // -1 for a null or empty name, or when no observer has the name. While a
    // script observer of the name is being notified, its own handler: the script
    // engine looks the function up by name, and each observer must get its own.
    int getObserverHandlerByName(const char* name);

    int getScriptHandler() const { return m_scriptHandler; }

    unsigned int getObserverCount() const;

private:
    // What a target registered under a name: a target has one observer per
    // name. Ordered so that a target's observers come together.
    struct ObserverKey {
        std::uintptr_t target;
        unsigned int targetId;
        std::string name;
        bool operator<(const ObserverKey& other) const;
    };
    using Registry = std::map<ObserverKey, unsigned long long>;

    static ObserverKey keyOf(CCObject* target, const char* name);
    // Takes over the observer's one reference.
    void append(ObserverKey key, CCNotificationObserver* observer);
    void remove(Registry::iterator registered);

    // In registration order, under the number each was registered with; the
    // centre holds one reference to each.
    std::map<unsigned long long, CCNotificationObserver*> m_observers;
    // Where each target's observer of a name stands in m_observers.
    Registry m_registered;
    unsigned long long m_nextOrder;
    int m_scriptHandler;
    // The script observer being notified, for getObserverHandlerByName.
    CCNotificationObserver* m_pPostingObserver;
};

#endif
