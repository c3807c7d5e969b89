// CCComponent.h: a named per-frame helper attached to a node; it receives the
// node's update while attached.
#ifndef ENGINE_NODES_CCCOMPONENT_H
#define ENGINE_NODES_CCCOMPONENT_H

#include <string>

#include "base/CCObject.h"

class CCNode;

class CCComponent : public CCObject {
public:
    CCComponent();
    ~CCComponent() override;

    // Autoreleased.
    static CCComponent* create();
    virtual bool init();

    // Called when added to a node, and when removed from it.
    virtual void onEnter();
    virtual void onExit();
    void update(float delta) override;

    virtual bool isEnabled() const { return m_bEnabled; }
    virtual void setEnabled(bool b) { m_bEnabled = b; }

    const char* getName() const { return m_strName.c_str(); }
    void setName(const char* pName) { m_strName = pName ? pName : ""; }

    // Not retained.
    CCNode* getOwner() const { return m_pOwner; }
    void setOwner(CCNode* pOwner) { m_pOwner = pOwner; }

protected:
    CCNode* m_pOwner;
    std::string m_strName;
    bool m_bEnabled;
};

#endif
