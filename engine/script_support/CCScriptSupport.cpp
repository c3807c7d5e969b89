// CCScriptSupport.cpp: the script engine manager and the handler-entry records.
#include "script_support/CCScriptSupport.h"

#include <climits>
#include <unordered_set>

#include "scheduler/CCScheduler.h"

namespace {
// Shared by all entry classes; the first entry gets 1. Ids stay positive and
// apart: past the last int (weeks of a game that schedules a few functions a
// frame) the counter starts again from 1 and passes over the ids of entries
// that still live, which their holders still unschedule by.
int s_newEntryId = 0;
std::unordered_set<int> s_liveEntryIds;

CCScriptEngineManager* s_pSharedScriptEngineManager = nullptr;
}  // namespace

CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler) : m_nHandler(nHandler) {
    do {
        s_newEntryId = s_newEntryId >= INT_MAX || s_newEntryId < 0 ? 1 : s_newEntryId + 1;
    } while (s_liveEntryIds.count(s_newEntryId) != 0);
    m_nEntryId = s_newEntryId;
    s_liveEntryIds.insert(m_nEntryId);
}

CCScriptHandlerEntry::~CCScriptHandlerEntry() {
    s_liveEntryIds.erase(m_nEntryId);
    dropScriptHandler(m_nHandler);
}

int CCScriptHandlerEntry::setLastEntryId(int last) {
    const int before = s_newEntryId;
    s_newEntryId = last;
    return before;
}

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
