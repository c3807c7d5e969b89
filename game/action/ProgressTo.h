// ProgressTo.h: moves a percentage from one value to another over its duration on
// a progress timer or a GUI loading bar given as a (kind, node) pair, whatever
// node the action runs on.
#ifndef GAME_ACTION_PROGRESSTO_H
#define GAME_ACTION_PROGRESSTO_H

#include "actions/CCActionInterval.h"

enum ProgressToTargetKind {
    kPtoNone = 0,
    kPtoCCProgressTimer = 1,
    kPtoUILoadingBar = 2,
};

class ProgressTo : public CCActionInterval {
public:
    ProgressTo();
    // Releases the target.
    ~ProgressTo() override;

    // Autoreleased, or null.
    static ProgressTo* create(float duration, float from, float to);
    bool initWithDuration(float duration, float from, float to);

    // The target is retained until replaced or the action goes; a target whose
    // class is not the kind's is kept but never written to.
    void setTarget(char kind, CCObject* target);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    void startWithTarget(CCNode* pTarget) override;

    char getTargetKind() const { return m_kind; }
    CCObject* getProgressTarget() const { return m_progressTarget; }

protected:
    signed char m_kind;
    float m_from;
    float m_to;
    CCObject* m_progressTarget;
};

#endif  // GAME_ACTION_PROGRESSTO_H
