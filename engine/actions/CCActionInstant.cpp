// CCActionInstant.cpp: one-step actions and the call-function actions that
// reach native callbacks and script handlers.
#include "actions/CCActionInstant.h"

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "nodes/CCNode.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"

namespace {

// Runs just the default constructor, so a class with settings must still be initialised by its
// create. The autorelease pool holds the one reference: a caller that keeps the action has to
// retain it.
template <class T>
T* autoreleasedNew() {
    T* action = new T();
    action->autorelease();
    return action;
}

}  // namespace

// CCActionInstant

CCObject* CCActionInstant::copyWithZone(CCZone* pZone) {
    // The most derived copyWithZone makes the new object, and z.zone() passes it up so that each
    // base class fills in that same object instead of making its own.
    ActionCopyZone<CCActionInstant> z(pZone);
    CCFiniteTimeAction::copyWithZone(z.zone());
    return z.copy();
}

// True even before the first step. CCSequence relies on it: once an instant child has become the
// current one, later updates find it done and do not run it again.
bool CCActionInstant::isDone() { return true; }

// Goes through update because composites call update on their children and never step; an effect
// placed in step would be lost inside a CCSequence.
void CCActionInstant::step(float dt) {
    CC_UNUSED_PARAM(dt);
    update(1);
}

void CCActionInstant::update(float time) { CC_UNUSED_PARAM(time); }

// The default for actions with no opposite: a reversed toggle, place or call does the same thing
// again. CCShow, CCHide and the flips override it.
CCFiniteTimeAction* CCActionInstant::reverse() { return autoreleasedCopy(this); }

// CCShow, CCHide, CCToggleVisibility

CCShow* CCShow::create() { return autoreleasedNew<CCShow>(); }

void CCShow::update(float time) {
    CC_UNUSED_PARAM(time);
    if (m_pTarget) {
        m_pTarget->setVisible(true);
    }
}

// The opposite action, not an undo: a node that was already visible before the show ends up
// hidden.
CCFiniteTimeAction* CCShow::reverse() { return CCHide::create(); }

CCObject* CCShow::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCShow> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    return z.copy();
}

CCHide* CCHide::create() { return autoreleasedNew<CCHide>(); }

void CCHide::update(float time) {
    CC_UNUSED_PARAM(time);
    if (m_pTarget) {
        m_pTarget->setVisible(false);
    }
}

CCFiniteTimeAction* CCHide::reverse() { return CCShow::create(); }

CCObject* CCHide::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCHide> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    return z.copy();
}

CCToggleVisibility* CCToggleVisibility::create() { return autoreleasedNew<CCToggleVisibility>(); }

void CCToggleVisibility::update(float time) {
    CC_UNUSED_PARAM(time);
    if (m_pTarget) {
        // Depends on the state at the moment it runs, so a second update would cancel the first:
        // visible, hidden, visible again.
        m_pTarget->setVisible(!m_pTarget->isVisible());
    }
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCToggleVisibility> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    return z.copy();
}

// CCFlipX, CCFlipY

CCFlipX* CCFlipX::create(bool x) {
    CCFlipX* action = autoreleasedNew<CCFlipX>();
    action->initWithFlipX(x);
    return action;
}

// Cannot fail, which is why create ignores the result.
bool CCFlipX::initWithFlipX(bool x) {
    m_bFlipX = x;
    return true;
}

void CCFlipX::update(float time) {
    CC_UNUSED_PARAM(time);
    // Scripts may run it on any node: only sprites flip.
    if (CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget)) {
        sprite->setFlipX(m_bFlipX);
    }
}

// Negates the stored flag without looking at the sprite: the reverse of create(true) unflips a
// sprite even if it was flipped before the action ran.
CCFiniteTimeAction* CCFlipX::reverse() { return CCFlipX::create(!m_bFlipX); }

CCObject* CCFlipX::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFlipX> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    z.copy()->initWithFlipX(m_bFlipX);
    return z.copy();
}

CCFlipY* CCFlipY::create(bool y) {
    CCFlipY* action = autoreleasedNew<CCFlipY>();
    action->initWithFlipY(y);
    return action;
}

bool CCFlipY::initWithFlipY(bool y) {
    m_bFlipY = y;
    return true;
}

void CCFlipY::update(float time) {
    CC_UNUSED_PARAM(time);
    // The cast gives null for a null target as well as for a node that is no sprite, so one test
    // covers both.
    if (CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget)) {
        sprite->setFlipY(m_bFlipY);
    }
}

CCFiniteTimeAction* CCFlipY::reverse() { return CCFlipY::create(!m_bFlipY); }

CCObject* CCFlipY::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFlipY> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    z.copy()->initWithFlipY(m_bFlipY);
    return z.copy();
}

// CCPlace

CCPlace* CCPlace::create(const CCPoint& pos) {
    CCPlace* action = autoreleasedNew<CCPlace>();
    action->initWithPosition(pos);
    return action;
}

bool CCPlace::initWithPosition(const CCPoint& pos) {
    m_tPosition = pos;
    return true;
}

// Sets an absolute position and does not remember the old one, so the inherited reverse puts the
// node at the same point again.
void CCPlace::update(float time) {
    CC_UNUSED_PARAM(time);
    if (m_pTarget) {
        m_pTarget->setPosition(m_tPosition);
    }
}

CCObject* CCPlace::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCPlace> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    z.copy()->initWithPosition(m_tPosition);
    return z.copy();
}

// CCCallFunc

CCCallFunc::CCCallFunc() : m_pSelectorTarget(nullptr), m_nScriptHandler(0), m_pCallFunc(nullptr) {}

// The handler is given back only while a script engine exists; at shutdown the engine may be gone
// first. Copies hold handlers of their own, so this does not cut them off.
CCCallFunc::~CCCallFunc() {
    if (m_nScriptHandler != 0) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->removeScriptHandler(m_nScriptHandler);
        }
    }
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, SEL_CallFunc selector) {
    CCCallFunc* action = new CCCallFunc();
    const bool initialised = action->initWithTarget(pSelectorTarget);
    if (initialised) action->m_pCallFunc = selector;
    return autoreleasedOrDeleted(action, initialised);
}

// Takes the handler over without reallocating it. One handler must not be given to two actions,
// since each destructor would remove it.
CCCallFunc* CCCallFunc::create(int nHandler) {
    CCCallFunc* action = new CCCallFunc();
    action->m_nScriptHandler = nHandler;
    action->autorelease();
    return action;
}

bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget) {
    setTargetCallback(pSelectorTarget);
    return true;
}

// The new target is retained before the old one is released, because that release may destroy an
// object that held the last other reference to the new one. Setting the same target again changes
// no count.
void CCCallFunc::setTargetCallback(CCObject* pSelectorTarget) {
    if (pSelectorTarget != m_pSelectorTarget) {
        CC_SAFE_RETAIN(pSelectorTarget);
        CC_SAFE_RELEASE(m_pSelectorTarget);
        m_pSelectorTarget = pSelectorTarget;
    }
}

void CCCallFunc::update(float time) {
    CC_UNUSED_PARAM(time);
    // A virtual call: CCCallFuncN replaces execute alone and keeps this update.
    execute();
}

void CCCallFunc::execute() {
    // Both are needed: an action made from a handler has neither, and a null selector target is
    // accepted by create but leaves nothing to call.
    if (m_pCallFunc && m_pSelectorTarget) {
        (m_pSelectorTarget->*m_pCallFunc)();
    }
    if (m_nScriptHandler != 0) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeCallFuncActionEvent(this);
        }
    }
}

// The copy owns a reference of its own to the same script function, so the two
// actions can be destroyed independently.
static int reallocatedHandler(int nHandler) {
    if (nHandler <= 0) {
        return 0;
    }
    CCScriptEngineProtocol* engine = currentScriptEngine();
    const int copied = engine ? engine->reallocateScriptHandler(nHandler) : 0;
    // A failed reallocation is stored as 0, the value for no handler. A result of -1 kept as it is
    // would pass the != 0 tests in execute and in the destructor.
    return copied > 0 ? copied : 0;
}

CCObject* CCCallFunc::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCCallFunc> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    CCCallFunc* copy = z.copy();
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    // Sharing the number instead would let whichever action dies first remove the function the
    // other still calls.
    copy->m_nScriptHandler = reallocatedHandler(m_nScriptHandler);
    return copy;
}

// CCCallFuncN

CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    CCCallFuncN* action = new CCCallFuncN();
    return autoreleasedOrDeleted(action, action->initWithTarget(pSelectorTarget, selector));
}

CCCallFuncN* CCCallFuncN::create(int nHandler) {
    CCCallFuncN* action = new CCCallFuncN();
    action->m_nScriptHandler = nHandler;
    action->autorelease();
    return action;
}

unsigned int CCCallFuncN::getClassTypeInfo() {
    // The historic id is that of the name "CCCallFunc"; the static is initialised once.
    static const unsigned int id = getHashCodeByString("N6engine10CCCallFuncE");
    return id;
}

bool CCCallFuncN::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    if (!CCCallFunc::initWithTarget(pSelectorTarget)) {
        return false;
    }
    m_pCallFuncN = selector;
    return true;
}

// Replaces the base version completely, so m_pCallFunc is not called here; the node goes to both
// the native callback and the script handler.
void CCCallFuncN::execute() {
    if (m_pCallFuncN && m_pSelectorTarget) {
        // Through locals: GCC 12's UBSan reports a misaligned access (at a code
        // address) for the same call written on the fields.
        CCObject* selectorTarget = m_pSelectorTarget;
        const SEL_CallFuncN callback = m_pCallFuncN;
        CCNode* node = m_pTarget;
        (selectorTarget->*callback)(node);
    }
    if (m_nScriptHandler != 0) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeCallFuncActionEvent(this, m_pTarget);
        }
    }
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCCallFuncN> z(pZone);
    // Copies the selector target and reallocates the script handler, so just the node-taking
    // callback is left to add.
    CCCallFunc::copyWithZone(z.zone());
    // The target is already set by the base copy; setTargetCallback sees the same pointer and does
    // not retain it twice.
    z.copy()->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return z.copy();
}
