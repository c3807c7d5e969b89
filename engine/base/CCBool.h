// CCBool.h: a boxed bool, for the containers of objects.
#ifndef ENGINE_BASE_CCBOOL_H
#define ENGINE_BASE_CCBOOL_H

#include "base/CCDataVisitor.h"
#include "base/CCObject.h"

// Not copyable (copy yields null); compares by identity.
class CCBool : public CCObject {
public:
    explicit CCBool(bool v) : m_Value(v) {}
    bool getValue() const { return m_Value; }

    // Autoreleased.
    static CCBool* create(bool v) {
        CCBool* pRet = new CCBool(v);
        pRet->autorelease();
        return pRet;
    }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    bool m_Value;
};

#endif
