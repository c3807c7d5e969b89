// CCDouble.h: a boxed double, for the containers of objects.
#ifndef ENGINE_BASE_CCDOUBLE_H
#define ENGINE_BASE_CCDOUBLE_H

#include "base/CCDataVisitor.h"
#include "base/CCObject.h"

// Not copyable (copy yields null); compares by identity.
class CCDouble : public CCObject {
public:
    explicit CCDouble(double v) : m_Value(v) {}
    double getValue() const { return m_Value; }

    // Autoreleased.
    static CCDouble* create(double v) {
        CCDouble* pRet = new CCDouble(v);
        pRet->autorelease();
        return pRet;
    }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    double m_Value;
};

#endif
