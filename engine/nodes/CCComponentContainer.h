// CCComponentContainer.h: the per-node registry of named components. The first
// component schedules the owner's per-frame update; removeAll unschedules it.
#ifndef ENGINE_NODES_CCCOMPONENTCONTAINER_H
#define ENGINE_NODES_CCCOMPONENTCONTAINER_H

#include <vector>

class CCComponent;
class CCDictionary;
class CCNode;

class CCComponentContainer {
public:
    explicit CCComponentContainer(CCNode* pNode);
    virtual ~CCComponentContainer();

    // Null for an unknown or null name.
    virtual CCComponent* get(const char* pName) const;
    // False when the component is null or its name is taken.
    virtual bool add(CCComponent* pCom);
    // False when no component has the name, or when it is leaving already
    // (its own onExit is running).
    virtual bool remove(const char* pName);
    virtual void removeAll();
    // Every component's update, in insertion order.
    virtual void visit(float fDelta);

    bool isEmpty() const;

    CCComponentContainer(const CCComponentContainer&) = delete;
    CCComponentContainer& operator=(const CCComponentContainer&) = delete;

private:
    void alloc();
    bool isLeaving(const CCComponent* pCom) const;

    CCDictionary* m_pComponents;  // retained; absent until the first add
    CCNode* m_pOwner;             // not retained: the owner made the container
    std::vector<CCComponent*> m_leaving;  // in remove, between their onExit and their removal
};

#endif
