// CCFloat.h: a boxed float, for the containers of objects.
#ifndef ENGINE_BASE_CCFLOAT_H
#define ENGINE_BASE_CCFLOAT_H

#include "base/CCDataVisitor.h"
#include "base/CCObject.h"

// Not copyable (copy yields null); compares by identity.
class CCFloat : public CCObject {
public:
    explicit CCFloat(float v) : m_Value(v) {}
    float getValue() const { return m_Value; }

    // Autoreleased.
    static CCFloat* create(float v) {
        CCFloat* pRet = new CCFloat(v);
        pRet->autorelease();
        return pRet;
    }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    float m_Value;
};

#endif
