// CCScheduler.h: per-frame update targets by priority, timers and script-scheduled
// functions, driven once per frame by the director.
#ifndef ENGINE_SCHEDULER_CCSCHEDULER_H
#define ENGINE_SCHEDULER_CCSCHEDULER_H

#include <climits>

#include "base/CCObject.h"

class CCArray;
class CCScheduler;
struct _listEntry;
struct _hashSelectorEntry;
struct _hashUpdateEntry;

// The per-frame callback of a timer: a member function of the target taking dt.



// No limit on the repeats of a timer.
#define kCCRepeatForever (UINT_MAX - 1)

// The lowest priority; the action manager runs at it, before every other update.
enum {
    kCCPrioritySystem = INT_MIN,
    kCCPriorityNonSystemMin = kCCPrioritySystem + 1
};

// Calls a selector of a target, or a script function, every interval.
class CCTimer : public CCObject {
public:
    CCTimer();
    // Gives its script handler back to the script engine.
    ~CCTimer() override;

    float getInterval() const { return m_fInterval; }
    // A NaN or infinite interval is refused (logged): the timer keeps its own.
    void setInterval(float fInterval);
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }

    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector);
    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds,
                        unsigned int nRepeat, float fDelay);
    // The timer keeps the handler and gives it back when it is destroyed or
    // when another handler takes its place.
    bool initWithScriptHandler(int nHandler, float fSeconds);

    // The scheduler the timer unschedules itself from once its repeats are done;
    // the director's when none is set.
    void setScheduler(CCScheduler* pScheduler) { m_pScheduler = pScheduler; }

    // Autoreleased.
    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector);
    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds);
    static CCTimer* timerWithScriptHandler(int nHandler, float fSeconds);

    // A negative step is refused (logged); one that is not finite is no step.
    void update(float dt) override;

protected:
    void step(float dt);
    void fire();
    // The time since the last firing (or the start), as handed to the callback.
    float elapsedSeconds() const;

    CCObject* m_pTarget;  // not retained: the scheduler's element holds it
    // Summed in double: a float sum rounds each frame's step to a grid that
    // grows coarse as the sum grows, and a timer of an hour or a day fired
    // late, one of a week never.
    double m_dElapsed;
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    int m_nScriptHandler;
    CCScheduler* m_pScheduler;  // not retained: the owner outlives its timers
};

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    // A NaN, infinite or negative scale is refused (logged): it would stop
    // every timer for good, also after the scale was set back.
    void setTimeScale(float fTimeScale);

    // Called by the director once per frame.
    void update(float dt) override;

    // Scheduling an already scheduled selector only updates its interval.
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                          unsigned int repeat, float delay, bool bPaused);
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                          bool bPaused);

    // A lower priority runs first. Re-scheduling an existing target keeps its
    // priority and paused state.
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);
    // The scheduleSelector and scheduleUpdateForTarget calls so far, on any
    // scheduler: it moves on with every timer or update scheduled anywhere.
    static unsigned long long schedulingsSoFar();

    void unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget);
    bool isScheduled(SEL_SCHEDULE pfnSelector, CCObject* pTarget) const;
    void unscheduleUpdateForTarget(const CCObject* pTarget);
    void unscheduleAllForTarget(CCObject* pTarget);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int nMinPriority);

    // Returns the entry id, for unscheduleScriptEntry.
    unsigned int scheduleScriptFunc(int nHandler, float fInterval, bool bPaused);
    void unscheduleScriptEntry(unsigned int uScheduleScriptEntryID);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    bool isTargetPaused(CCObject* pTarget);

    // The script entries (CCSchedulerScriptHandlerEntry), or null before the first.
    CCArray* getScriptHandlerEntries() const { return m_pScriptHandlerEntries; }

    // Counts, for tests and diagnostics.
    unsigned int getUpdateTargetCount() const;
    unsigned int getTimerCount(CCObject* pTarget) const;
    bool hasTimerElement(CCObject* pTarget) const;

private:
    void removeHashElement(_hashSelectorEntry* pElement);
    void removeAllTimersOf(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused);
    void appendIn(_listEntry** ppList, CCObject* pTarget, bool bPaused);

    float m_fTimeScale;
    _listEntry* m_pUpdatesNegList;
    _listEntry* m_pUpdates0List;
    _listEntry* m_pUpdatesPosList;
    _hashUpdateEntry* m_pHashForUpdates;
    _hashSelectorEntry* m_pHashForTimers;
    _hashSelectorEntry* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdateHashLocked;
    CCArray* m_pScriptHandlerEntries;
    // Set when an entry was appended after one of a higher id (the ids wrapped
    // round): the entries are no longer in id order.
    bool m_bScriptEntriesOutOfOrder;
};

#endif
