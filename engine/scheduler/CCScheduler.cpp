// CCScheduler.cpp: the scheduler of per-frame updates, timers and script functions.
#include "scheduler/CCScheduler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include <uthash.h>
#include <utlist.h>

#include "base/CCArray.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

// An update registration; lives in one of the three priority lists.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    CCObject* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

struct _hashUpdateEntry {
    _listEntry** list;
    _listEntry* entry;
    CCObject* target;  // retained
    UT_hash_handle hh;
};

// The timers of one target.
struct _hashSelectorEntry {
    ccArray* timers;
    CCObject* target;  // retained
    unsigned int timerIndex;
    CCTimer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

CCTimer::CCTimer()
    : m_pTarget(nullptr),
      m_dElapsed(-1),
      m_bRunForever(false),
      m_bUseDelay(false),
      m_uTimesExecuted(0),
      m_uRepeat(0),
      m_fDelay(0.0f),
      m_fInterval(0.0f),
      m_pfnSelector(nullptr),
      m_nScriptHandler(0),
      m_pScheduler(nullptr) {}

CCTimer::~CCTimer() { dropScriptHandler(m_nScriptHandler); }

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector) {
    CCTimer* timer = new CCTimer();
    timer->initWithTarget(pTarget, pfnSelector, 0.0f, kCCRepeatForever, 0.0f);
    timer->autorelease();
    return timer;
}

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds) {
    CCTimer* timer = new CCTimer();
    timer->initWithTarget(pTarget, pfnSelector, fSeconds, kCCRepeatForever, 0.0f);
    timer->autorelease();
    return timer;
}

CCTimer* CCTimer::timerWithScriptHandler(int nHandler, float fSeconds) {
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(nHandler, fSeconds);
    timer->autorelease();
    return timer;
}

namespace {

// Scripts hand timers any number. Every comparison with NaN is false, so a
// NaN interval, delta or elapsed time would stop a timer for good.
float usableInterval(float seconds, const char* call) {
    if (std::isfinite(seconds)) return seconds;
    CCLogCall("%s: refused interval %g", call, static_cast<double>(seconds));
    return 0.0f;
}

// Takes the script entries out of the array (each may be there or not: a
// script may have taken everything out meanwhile) and lets go of the hold
// the caller has on each, in the list's order; empties the list.
void removeScriptEntries(CCArray* array, std::vector<CCObject*>& entries) {
    if (entries.empty()) return;
    const std::unordered_set<CCObject*> leaving(entries.begin(), entries.end());
    ccArray* data = array->data;
    unsigned int kept = 0;
    for (unsigned int i = 0; i < data->num; ++i) {
        CCObject* entry = data->arr[i];
        if (leaving.count(entry) == 0) {
            data->arr[kept++] = entry;
        } else {
            entry->release();  // the array's hold; the caller's goes below
        }
    }
    data->num = kept;
    for (CCObject* entry : entries) entry->release();
    entries.clear();
}

// Moves on with each scheduleSelector and scheduleUpdateForTarget call.
unsigned long long s_schedulings = 0;

}  // namespace

void CCTimer::setInterval(float fInterval) {
    if (!std::isfinite(fInterval)) {
        CCLogCall("CCTimer::setInterval: refused interval %g", static_cast<double>(fInterval));
        return;
    }
    m_fInterval = fInterval;
}

bool CCTimer::initWithScriptHandler(int nHandler, float fSeconds) {
    if (nHandler != m_nScriptHandler) dropScriptHandler(m_nScriptHandler);
    m_nScriptHandler = nHandler;
    m_dElapsed = -1;
    m_fInterval = usableInterval(fSeconds, "CCTimer");
    return true;
}

bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector) {
    return initWithTarget(pTarget, pfnSelector, 0, kCCRepeatForever, 0.0f);
}

bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds,
                             unsigned int nRepeat, float fDelay) {
    m_pTarget = pTarget;
    m_pfnSelector = pfnSelector;
    m_dElapsed = -1;
    m_fInterval = usableInterval(fSeconds, "CCTimer");
    m_fDelay = fDelay;
    m_bUseDelay = fDelay > 0.0f;
    m_uRepeat = nRepeat;
    m_bRunForever = nRepeat == kCCRepeatForever;
    return true;
}

float CCTimer::elapsedSeconds() const {
    // Two steps of the largest float may pass it.
    return m_dElapsed <= FLT_MAX ? static_cast<float>(m_dElapsed) : HUGE_VALF;
}

void CCTimer::fire() {
    if (m_pTarget && m_pfnSelector) {
        (m_pTarget->*m_pfnSelector)(elapsedSeconds());
    }
    if (m_nScriptHandler != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeSchedule(m_nScriptHandler, elapsedSeconds(), nullptr);
        }
    }
}

void CCTimer::update(float dt) {
    // Time never runs backwards: a step back would leave the timer owing that
    // time, for good once its clock overflows. The scheduler never steps back;
    // a script stepping a timer of its own may.
    if (dt < 0) {
        CCLogCallOncePerPlace("CCTimer::update: refused step %g", static_cast<double>(dt));
        return;
    }
    // A script that updates a timer itself may let it go from the handler
    // the timer calls: the timer lives until its step is done.
    retain();
    step(dt);
    release();
}

void CCTimer::step(float dt) {
    if (!std::isfinite(dt)) return;
    if (m_dElapsed == -1) {
        // The first call only starts the clock.
        m_dElapsed = 0;
        m_uTimesExecuted = 0;
        return;
    }

    // Summed exactly, compared and handed on as a float: the time of the
    // interval, to its precision.
    m_dElapsed += dt;
    if (m_bRunForever && !m_bUseDelay) {
        if (elapsedSeconds() >= m_fInterval) {
            fire();
            m_dElapsed = 0;
        }
        return;
    }

    if (m_bUseDelay) {
        if (elapsedSeconds() >= m_fDelay) {
            fire();
            m_dElapsed = m_dElapsed - m_fDelay;
            m_uTimesExecuted += 1;
            m_bUseDelay = false;
        }
    } else if (elapsedSeconds() >= m_fInterval) {
        fire();
        m_dElapsed = 0;
        m_uTimesExecuted += 1;
    }

    // Script timers have no target and so never end themselves: their script
    // entry is unscheduled instead.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pScheduler && m_pTarget && m_pfnSelector) {
        m_pScheduler->unscheduleSelector(m_pfnSelector, m_pTarget);
    }
}

CCScheduler::CCScheduler()
    : m_fTimeScale(1.0f),
      m_pUpdatesNegList(nullptr),
      m_pUpdates0List(nullptr),
      m_pUpdatesPosList(nullptr),
      m_pHashForUpdates(nullptr),
      m_pHashForTimers(nullptr),
      m_pCurrentTarget(nullptr),
      m_bCurrentTargetSalvaged(false),
      m_bUpdateHashLocked(false),
      m_pScriptHandlerEntries(nullptr),
      m_bScriptEntriesOutOfOrder(false) {}

CCScheduler::~CCScheduler() {
    unscheduleAll();
    if (m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries->release();
        m_pScriptHandlerEntries = nullptr;
    }
}

void CCScheduler::removeHashElement(_hashSelectorEntry* pElement) {
    CCObject* target = pElement->target;
    HASH_DEL(m_pHashForTimers, pElement);
    if (pElement->timers) {
        for (unsigned int i = 0; i < pElement->timers->num; ++i) {
            static_cast<CCTimer*>(pElement->timers->arr[i])->setScheduler(nullptr);
        }
        ccArrayFree(pElement->timers);
    }
    free(pElement);
    // Last: the target's destruction may call back into the scheduler.
    if (target) {
        target->release();
    }
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                                   bool bPaused) {
    scheduleSelector(pfnSelector, pTarget, fInterval, kCCRepeatForever, 0.0f, bPaused);
}

unsigned long long CCScheduler::schedulingsSoFar() { return s_schedulings; }

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                                   unsigned int repeat, float delay, bool bPaused) {
    ++s_schedulings;
    if (!std::isfinite(fInterval)) {
        CCLog("scheduleSelector: refused interval %g", static_cast<double>(fInterval));
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    if (!element) {
        element = static_cast<_hashSelectorEntry*>(calloc(1, sizeof(_hashSelectorEntry)));
        if (!element) {
            exit(-1);
        }
        element->target = pTarget;
        if (pTarget) {
            pTarget->retain();
        }
        HASH_ADD_PTR(m_pHashForTimers, target, element);
        element->paused = bPaused;
    }

    if (element->timers == nullptr) {
        element->timers = ccArrayNew(10);
    } else {
        for (unsigned int i = 0; i < element->timers->num; ++i) {
            CCTimer* timer = static_cast<CCTimer*>(element->timers->arr[i]);
            if (timer->getSelector() == pfnSelector) {
                timer->setInterval(fInterval);
                return;
            }
        }
        ccArrayEnsureExtraCapacity(element->timers, 1);
    }

    CCTimer* timer = new CCTimer();
    timer->initWithTarget(pTarget, pfnSelector, fInterval, repeat, delay);
    timer->setScheduler(this);
    ccArrayAppendObject(element->timers, timer);
    timer->release();
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget) {
    if (pTarget == nullptr || pfnSelector == nullptr) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    if (!element || !element->timers) {
        return;
    }
    for (unsigned int i = 0; i < element->timers->num; ++i) {
        CCTimer* timer = static_cast<CCTimer*>(element->timers->arr[i]);
        if (timer->getSelector() != pfnSelector) {
            continue;
        }
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            // It is running its own step: keep it alive until that returns.
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        timer->setScheduler(nullptr);
        ccArrayRemoveObjectAtIndex(element->timers, i, true);

        // The index wraps below 0 on purpose: the walk adds one before the next step.
        if (element->timerIndex >= i) {
            element->timerIndex--;
        }
        if (element->timers->num == 0) {
            if (m_pCurrentTarget == element) {
                m_bCurrentTargetSalvaged = true;
            } else {
                removeHashElement(element);
            }
        }
        return;
    }
}

namespace {

// A new entry of an update list (the lists and the hash are plain C, made with
// calloc), not yet in a list.
_listEntry* newListEntry(CCObject* target, int priority, bool paused) {
    _listEntry* entry = static_cast<_listEntry*>(calloc(1, sizeof(_listEntry)));
    if (!entry) {
        exit(-1);
    }
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->markedForDeletion = false;
    return entry;
}

// Records which list holds the entry of its target's update, retaining the
// target.
void addUpdateToHash(_hashUpdateEntry** hash, _listEntry** list, _listEntry* entry) {
    _hashUpdateEntry* hashElement = static_cast<_hashUpdateEntry*>(calloc(1, sizeof(_hashUpdateEntry)));
    if (!hashElement) {
        exit(-1);
    }
    hashElement->target = entry->target;
    entry->target->retain();
    hashElement->list = list;
    hashElement->entry = entry;
    HASH_ADD_PTR(*hash, target, hashElement);
}

}  // namespace

void CCScheduler::priorityIn(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused) {
    _listEntry* listElement = newListEntry(pTarget, nPriority, bPaused);

    // The list is in priority order and its head's prev is its tail: an entry
    // of the tail's priority or above goes last without a walk past all the
    // others (many targets of one priority made scheduling take minutes).
    if (!*ppList || (*ppList)->prev->priority <= nPriority) {
        DL_APPEND(*ppList, listElement);
    } else {
        bool added = false;
        for (_listEntry* element = *ppList; element; element = element->next) {
            if (nPriority < element->priority) {
                if (element == *ppList) {
                    DL_PREPEND(*ppList, listElement);
                } else {
                    listElement->next = element;
                    listElement->prev = element->prev;
                    element->prev->next = listElement;
                    element->prev = listElement;
                }
                added = true;
                break;
            }
        }
        if (!added) {
            DL_APPEND(*ppList, listElement);
        }
    }

    addUpdateToHash(&m_pHashForUpdates, ppList, listElement);
}

void CCScheduler::appendIn(_listEntry** ppList, CCObject* pTarget, bool bPaused) {
    _listEntry* listElement = newListEntry(pTarget, 0, bPaused);
    DL_APPEND(*ppList, listElement);

    addUpdateToHash(&m_pHashForUpdates, ppList, listElement);
}

void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused) {
    ++s_schedulings;
    if (!pTarget) {
        return;
    }
    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, hashElement);
    if (hashElement) {
        hashElement->entry->markedForDeletion = false;
        return;
    }
    if (nPriority == 0) {
        appendIn(&m_pUpdates0List, pTarget, bPaused);
    } else if (nPriority < 0) {
        priorityIn(&m_pUpdatesNegList, pTarget, nPriority, bPaused);
    } else {
        priorityIn(&m_pUpdatesPosList, pTarget, nPriority, bPaused);
    }
}

void CCScheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &entry->target, element);
    if (!element) {
        return;
    }
    DL_DELETE(*element->list, element->entry);
    free(element->entry);
    CCObject* target = element->target;
    HASH_DEL(m_pHashForUpdates, element);
    free(element);
    // Last: releasing may destroy the target.
    target->release();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget) {
    if (!pTarget) {
        return;
    }
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, element);
    if (!element) {
        return;
    }
    if (m_bUpdateHashLocked) {
        element->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(element->entry);
    }
}

void CCScheduler::removeAllTimersOf(_hashSelectorEntry* element) {
    if (element->timers) {
        if (element->currentTimer && ccArrayContainsObject(element->timers, element->currentTimer) &&
            !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        for (unsigned int i = 0; i < element->timers->num; ++i) {
            static_cast<CCTimer*>(element->timers->arr[i])->setScheduler(nullptr);
        }
        ccArrayRemoveAllObjects(element->timers);
    }
    if (m_pCurrentTarget == element) {
        m_bCurrentTargetSalvaged = true;
    } else {
        removeHashElement(element);
    }
}

void CCScheduler::unscheduleAllForTarget(CCObject* pTarget) {
    if (!pTarget) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    if (element) {
        removeAllTimersOf(element);
    }
    unscheduleUpdateForTarget(pTarget);
}

void CCScheduler::unscheduleAll() { unscheduleAllWithMinPriority(kCCPrioritySystem); }

void CCScheduler::unscheduleAllWithMinPriority(int nMinPriority) {
    // Letting go of a target may destroy it, and a dying target may take
    // others out of the schedule (a widget its children), freeing the entries
    // the sweeps below would visit next: every target is held until they end.
    std::vector<CCObject*> held;
    for (_hashSelectorEntry* e = m_pHashForTimers; e != nullptr; e = static_cast<_hashSelectorEntry*>(e->hh.next)) {
        held.push_back(e->target);
    }
    for (_hashUpdateEntry* e = m_pHashForUpdates; e != nullptr; e = static_cast<_hashUpdateEntry*>(e->hh.next)) {
        held.push_back(e->target);
    }
    for (CCObject* target : held) target->retain();

    // Timers of every target; the next element is read first because the
    // current one may be freed.
    _hashSelectorEntry* element = m_pHashForTimers;
    while (element) {
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        removeAllTimersOf(element);
        element = next;
    }

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    if (nMinPriority < 0) {
        DL_FOREACH_SAFE(m_pUpdatesNegList, entry, tmp) {
            if (entry->priority >= nMinPriority) {
                unscheduleUpdateForTarget(entry->target);
            }
        }
    }
    if (nMinPriority <= 0) {
        DL_FOREACH_SAFE(m_pUpdates0List, entry, tmp) { unscheduleUpdateForTarget(entry->target); }
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, entry, tmp) {
        if (entry->priority >= nMinPriority) {
            unscheduleUpdateForTarget(entry->target);
        }
    }

    if (m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries->removeAllObjects();
    }
    for (CCObject* target : held) target->release();
}

namespace {

// Ids are handed out from 1 up, so they keep their order as unsigned numbers.
unsigned int scriptEntryId(CCObject* entry) {
    return static_cast<unsigned int>(static_cast<CCSchedulerScriptHandlerEntry*>(entry)->getEntryId());
}

}  // namespace

unsigned int CCScheduler::scheduleScriptFunc(int nHandler, float fInterval, bool bPaused) {
    if (!std::isfinite(fInterval)) {
        CCLogCall("scheduleScriptFunc: refused interval %g", static_cast<double>(fInterval));
        return 0;
    }
    CCSchedulerScriptHandlerEntry* entry = CCSchedulerScriptHandlerEntry::create(nHandler, fInterval, bPaused);
    if (!m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries = CCArray::createWithCapacity(20);
        m_pScriptHandlerEntries->retain();
    }
    // An id below the newest entry's comes after the ids wrapped round.
    const unsigned int count = m_pScriptHandlerEntries->count();
    if (count == 0) {
        m_bScriptEntriesOutOfOrder = false;
    } else if (scriptEntryId(m_pScriptHandlerEntries->objectAtIndex(count - 1)) > scriptEntryId(entry)) {
        m_bScriptEntriesOutOfOrder = true;
    }
    m_pScriptHandlerEntries->addObject(entry);
    return (unsigned int)entry->getEntryId();
}

void CCScheduler::unscheduleScriptEntry(unsigned int uScheduleScriptEntryID) {
    if (!m_pScriptHandlerEntries) {
        return;
    }
    // Entries are appended as they are made and entry ids grow, so the list is
    // in id order: a search by halves finds the entry, where a walk made
    // stopping many entries one by one cost minutes. Past the last int the ids
    // start again from 1, and the entries made since sit after the older ones
    // with lower ids: once that happened, what the search misses is looked for
    // from the newest back.
    ccArray* entries = m_pScriptHandlerEntries->data;
    CCObject** end = entries->arr + entries->num;
    CCObject** found = std::lower_bound(entries->arr, end, uScheduleScriptEntryID, [](CCObject* entry, unsigned int id) {
        return scriptEntryId(entry) < id;
    });
    if ((found == end || scriptEntryId(*found) != uScheduleScriptEntryID) && m_bScriptEntriesOutOfOrder) {
        found = end;
        for (CCObject** entry = end; entry != entries->arr;) {
            if (scriptEntryId(*--entry) == uScheduleScriptEntryID) {
                found = entry;
                break;
            }
        }
    }
    if (found != end && scriptEntryId(*found) == uScheduleScriptEntryID) {
        static_cast<CCSchedulerScriptHandlerEntry*>(*found)->markForDeletion();
    }
}

namespace {

// Pauses or resumes both the timers and the update of a target.
void setTargetPaused(_hashSelectorEntry* timers, _hashUpdateEntry* updates, CCObject* pTarget, bool paused) {
    if (!pTarget) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(timers, &pTarget, element);
    if (element) {
        element->paused = paused;
    }
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(updates, &pTarget, elementUpdate);
    if (elementUpdate) {
        elementUpdate->entry->paused = paused;
    }
}

}  // namespace

void CCScheduler::pauseTarget(CCObject* pTarget) {
    setTargetPaused(m_pHashForTimers, m_pHashForUpdates, pTarget, true);
}

void CCScheduler::resumeTarget(CCObject* pTarget) {
    setTargetPaused(m_pHashForTimers, m_pHashForUpdates, pTarget, false);
}

bool CCScheduler::isTargetPaused(CCObject* pTarget) {
    if (!pTarget) {
        return false;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    if (element) {
        return element->paused;
    }
    _hashUpdateEntry* elementUpdate = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, elementUpdate);
    if (elementUpdate) {
        return elementUpdate->entry->paused;
    }
    return false;
}

unsigned int CCScheduler::getUpdateTargetCount() const { return HASH_COUNT(m_pHashForUpdates); }

unsigned int CCScheduler::getTimerCount(CCObject* pTarget) const {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    return element && element->timers ? element->timers->num : 0;
}

bool CCScheduler::isScheduled(SEL_SCHEDULE pfnSelector, CCObject* pTarget) const {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    if (!element || !element->timers) {
        return false;
    }
    for (unsigned int i = 0; i < element->timers->num; ++i) {
        if (static_cast<CCTimer*>(element->timers->arr[i])->getSelector() == pfnSelector) {
            return true;
        }
    }
    return false;
}

bool CCScheduler::hasTimerElement(CCObject* pTarget) const {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, element);
    return element != nullptr;
}

void CCScheduler::setTimeScale(float fTimeScale) {
    // Time never runs backwards: a negative scale would leave every timer and
    // action owing the time it ran, for good once their clocks overflow.
    if (!std::isfinite(fTimeScale) || fTimeScale < 0) {
        CCLogCall("setTimeScale: refused scale %g", static_cast<double>(fTimeScale));
        return;
    }
    m_fTimeScale = fTimeScale;
}

void CCScheduler::update(float dt) {
    m_bUpdateHashLocked = true;
    if (m_fTimeScale != 1.0f) {
        dt *= m_fTimeScale;
    }
    // A huge scale may still overflow the step.
    if (!std::isfinite(dt)) dt = 0;

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    DL_FOREACH_SAFE(m_pUpdatesNegList, entry, tmp) {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->target->update(dt);
        }
    }
    DL_FOREACH_SAFE(m_pUpdates0List, entry, tmp) {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->target->update(dt);
        }
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, entry, tmp) {
        if (!entry->paused && !entry->markedForDeletion) {
            entry->target->update(dt);
        }
    }

    // A target that leaves with its element may be destroyed then, and take
    // others out of the schedule as it dies (the element the walk goes to
    // next among them): it is let go once the walk is over.
    std::vector<CCObject*> leftTargets;
    for (_hashSelectorEntry* elt = m_pHashForTimers; elt != nullptr;) {
        m_pCurrentTarget = elt;
        m_bCurrentTargetSalvaged = false;
        if (!m_pCurrentTarget->paused) {
            // The count is re-read every step: a timer may add or remove timers.
            for (elt->timerIndex = 0; elt->timers && elt->timerIndex < elt->timers->num; ++(elt->timerIndex)) {
                elt->currentTimer = static_cast<CCTimer*>(elt->timers->arr[elt->timerIndex]);
                elt->currentTimerSalvaged = false;
                elt->currentTimer->update(dt);
                if (elt->currentTimerSalvaged) {
                    elt->currentTimer->release();
                }
                elt->currentTimer = nullptr;
            }
        }
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(elt->hh.next);
        if (m_bCurrentTargetSalvaged && (!m_pCurrentTarget->timers || m_pCurrentTarget->timers->num == 0)) {
            if (CCObject* target = m_pCurrentTarget->target) {
                target->retain();
                leftTargets.push_back(target);
            }
            removeHashElement(m_pCurrentTarget);
        }
        elt = next;
    }
    m_pCurrentTarget = nullptr;
    for (CCObject* target : leftTargets) target->release();

    if (m_pScriptHandlerEntries) {
        // Last registered first. The array may shrink under the walk (a script may
        // unschedule everything), so the index is checked every round. The
        // entries the walk finds stopped leave together once it is over: taken
        // out one by one, each moved every entry after it, and stopping every
        // other one of many entries took seconds.
        std::vector<CCObject*> stopped;
        for (int i = (int)m_pScriptHandlerEntries->count() - 1; i >= 0; --i) {
            if ((unsigned int)i >= m_pScriptHandlerEntries->count()) {
                continue;
            }
            CCSchedulerScriptHandlerEntry* scriptEntry = static_cast<CCSchedulerScriptHandlerEntry*>(
                m_pScriptHandlerEntries->objectAtIndex((unsigned int)i));
            if (scriptEntry->isMarkedForDeletion()) {
                scriptEntry->retain();
                stopped.push_back(scriptEntry);
            } else if (!scriptEntry->isPaused()) {
                scriptEntry->retain();
                scriptEntry->getTimer()->update(dt);
                scriptEntry->release();
            }
        }
        // In the order the walk found them: the newest first, as when each
        // went at once.
        removeScriptEntries(m_pScriptHandlerEntries, stopped);
    }

    DL_FOREACH_SAFE(m_pUpdatesNegList, entry, tmp) {
        if (entry->markedForDeletion) {
            removeUpdateFromHash(entry);
        }
    }
    DL_FOREACH_SAFE(m_pUpdates0List, entry, tmp) {
        if (entry->markedForDeletion) {
            removeUpdateFromHash(entry);
        }
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, entry, tmp) {
        if (entry->markedForDeletion) {
            removeUpdateFromHash(entry);
        }
    }

    m_bUpdateHashLocked = false;
    m_pCurrentTarget = nullptr;
}
