// NumberTo.h: counts an integer from one value to another over its duration and
// writes it, after an optional prefix, into a label given as a (kind, node) pair,
// whatever node the action runs on.
#ifndef GAME_ACTION_NUMBERTO_H
#define GAME_ACTION_NUMBERTO_H

#include "actions/CCActionInterval.h"

class CCNode;
class CCString;

enum NumberToTargetKind {
    kNtoNone = 0,
    kNtoCCLabelTTF = 1,
    kNtoCCLabelBMFont = 2,
    kNtoCCLabelAtlas = 3,
    kNtoUILabel = 4,
};

class NumberTo : public CCActionInterval {
public:
    NumberTo();
    // Releases the prefix and the target.
    ~NumberTo() override;

    // Autoreleased, or null.
    static NumberTo* create(float duration, float from, float to);
    bool initWithDuration(float duration, float from, float to);

    // Null removes the prefix.
    void setPrefix(const char* prefix);
    // The target is retained until replaced or the action goes; a target whose
    // class is not the kind's is kept but never written to.
    void setTarget(char kind, CCObject* target);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    void startWithTarget(CCNode* pTarget) override;

    char getTargetKind() const { return m_kind; }
    CCObject* getTextTarget() const { return m_textTarget; }

protected:
    signed char m_kind;
    float m_from;
    float m_to;
    CCString* m_prefix;
    CCObject* m_textTarget;
};

#endif  // GAME_ACTION_NUMBERTO_H
