// CCObject.h: the reference-counted root of every engine object and its copy
// protocol.
#ifndef ENGINE_BASE_CCOBJECT_H
#define ENGINE_BASE_CCOBJECT_H

#include "base/ccMacros.h"

class CCZone;
class CCObject;
class CCNode;
class CCEvent;
class CCDataVisitor;

class CCCopying {
public:
    // The copy is owned by the caller; null when the class does not copy.
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual ~CCCopying() {}
};

// Carries the copy under construction down a class chain: a subclass that has
// allocated the copy passes it here, so each base fills its own fields into it.
class CCZone {
public:
    explicit CCZone(CCObject* pObject = nullptr) : m_pCopyObject(pObject) {}

    CCObject* m_pCopyObject;
};

class CCObject : public CCCopying {
public:
    // Unique per object in a run; the first object gets 1.
    unsigned int m_uID;
    // The script engine's reference to this object; 0 while scripts hold none.
    int m_nLuaID;

protected:
    unsigned int m_uReference;
    // How many pool entries still have to release this object.
    unsigned int m_uAutoReleaseCount;

public:
    CCObject();
    // A copy is a new object: fresh id, one reference, in no pool, unknown to scripts.
    CCObject(const CCObject& other);
    // Keeps this object's identity and counts: records that embed an object may
    // be assigned without duplicating ids or corrupting ownership.
    CCObject& operator=(const CCObject& other);
    ~CCObject() override;

    // Deletes the object when the last reference goes. Only owners release.
    void release();
    void retain();
    // Parks the object in the current autorelease pool; returns it.
    CCObject* autorelease();
    // copyWithZone(null): owned by the caller, null for classes that do not copy.
    CCObject* copy();
    bool isSingleReference() const;
    unsigned int retainCount() const;

    virtual bool isEqual(const CCObject* pObject);
    virtual void acceptVisitor(CCDataVisitor& visitor);
    // Per-frame callback of scheduler update targets; dt in seconds.
    virtual void update(float dt) { CC_UNUSED_PARAM(dt); }

    friend class CCAutoreleasePool;
};

typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncND)(CCNode*, void*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);
typedef void (CCObject::*SEL_MenuHandler)(CCObject*);
typedef void (CCObject::*SEL_EventHandler)(CCEvent*);
typedef int (CCObject::*SEL_Compare)(CCObject*);

#define schedule_selector(_SELECTOR) (SEL_SCHEDULE)(&_SELECTOR)
#define callfunc_selector(_SELECTOR) (SEL_CallFunc)(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) (SEL_CallFuncN)(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) (SEL_CallFuncND)(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) (SEL_CallFuncO)(&_SELECTOR)
#define menu_selector(_SELECTOR) (SEL_MenuHandler)(&_SELECTOR)
#define event_selector(_SELECTOR) (SEL_EventHandler)(&_SELECTOR)
#define compare_selector(_SELECTOR) (SEL_Compare)(&_SELECTOR)

#endif
