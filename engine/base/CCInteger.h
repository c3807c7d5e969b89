// CCInteger.h: a boxed integer, for the containers of objects.
#ifndef ENGINE_BASE_CCINTEGER_H
#define ENGINE_BASE_CCINTEGER_H

#include "base/CCDataVisitor.h"
#include "base/CCObject.h"

// Not copyable (copy yields null); compares by identity.
class CCInteger : public CCObject {
public:
    explicit CCInteger(int v) : m_Value(v) {}
    int getValue() const { return m_Value; }

    // Autoreleased.
    static CCInteger* create(int v) {
        CCInteger* pRet = new CCInteger(v);
        pRet->autorelease();
        return pRet;
    }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    int m_Value;
};

#endif
