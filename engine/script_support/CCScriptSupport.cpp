// CCScriptSupport.cpp: the script engine manager and the handler-entry records.
#include "script_support/CCScriptSupport.h"

#include "scheduler/CCScheduler.h"

namespace {
// Shared by all entry classes; the first entry gets 1 and ids are never reused.
int s_newEntryId = 0;

CCScriptEngineManager* s_pSharedScriptEngineManager = nullptr;
}  // namespace

CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler) : m_nHandler(nHandler) {
    m_nEntryId = ++s_newEntryId;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry() { dropScriptHandler(m_nHandler); }

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler) {
    CCScriptHandlerEntry* entry = new CCScriptHandlerEntry(nHandler);
    entry->autorelease();
    return entry;
}

CCSchedulerScriptHandlerEntry::CCSchedulerScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler), m_pTimer(nullptr), m_bPaused(false), m_bMarkedForDeletion(false) {}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry() {
    if (m_pTimer) {
        // The timer was given the handler and gives it back when it goes: now,
        // unless someone else still holds the timer, which may still call it.
        // Given back here as well, it would go twice.
        m_pTimer->release();
        m_pTimer = nullptr;
        m_nHandler = 0;
    }
}

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int nHandler, float fInterval,
                                                                     bool bPaused) {
    CCSchedulerScriptHandlerEntry* entry = new CCSchedulerScriptHandlerEntry(nHandler);
    entry->init(fInterval, bPaused);
    entry->autorelease();
    return entry;
}

bool CCSchedulerScriptHandlerEntry::init(float fInterval, bool bPaused) {
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_pTimer->autorelease();
    m_pTimer->retain();
    m_bPaused = bPaused;
    m_bMarkedForDeletion = false;
    return true;
}

CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler), m_bIsMultiTouches(false), m_nPriority(0), m_bSwallowsTouches(false) {}

CCTouchScriptHandlerEntry::~CCTouchScriptHandlerEntry() = default;

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches,
                                                             int nPriority, bool bSwallowsTouches) {
    CCTouchScriptHandlerEntry* entry = new CCTouchScriptHandlerEntry(nHandler);
    entry->init(bIsMultiTouches, nPriority, bSwallowsTouches);
    entry->autorelease();
    return entry;
}

bool CCTouchScriptHandlerEntry::init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches) {
    m_bIsMultiTouches = bIsMultiTouches;
    m_nPriority = nPriority;
    m_bSwallowsTouches = bSwallowsTouches;
    return true;
}

CCScriptEngineManager* CCScriptEngineManager::sharedManager() {
    // Never deleted: objects destroyed late in the process still ask for it.
    if (!s_pSharedScriptEngineManager) {
        s_pSharedScriptEngineManager = new CCScriptEngineManager();
    }
    return s_pSharedScriptEngineManager;
}

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine) {
    if (pScriptEngine == m_pScriptEngine) {
        return;  // deleting it would leave the field dangling
    }
    removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
}

void CCScriptEngineManager::removeScriptEngine() {
    if (m_pScriptEngine) {
        CCScriptEngineProtocol* old = m_pScriptEngine;
        m_pScriptEngine = nullptr;
        delete old;
    }
}

ccScriptType CCScriptEngineManager::getScriptType() {
    return m_pScriptEngine ? m_pScriptEngine->getScriptType() : kScriptTypeNone;
}
