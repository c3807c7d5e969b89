// CCComponentContainer.cpp: the per-node registry of named components.
#include "nodes/CCComponentContainer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/CCDictionary.h"
#include "base/ccMacros.h"
#include "nodes/CCComponent.h"
#include "nodes/CCNode.h"

namespace {

// The components in their order, each retained: the caller releases each.
std::vector<CCComponent*> heldComponents(CCDictionary* components) {
    std::vector<CCComponent*> held;
    held.reserve(components->count());
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(components, element) {
        CCComponent* com = static_cast<CCComponent*>(element->getObject());
        com->retain();
        held.push_back(com);
    }
    return held;
}

}  // namespace

CCComponentContainer::CCComponentContainer(CCNode* pNode) : m_pComponents(nullptr), m_pOwner(pNode) {}

CCComponentContainer::~CCComponentContainer() { CC_SAFE_RELEASE(m_pComponents); }

CCComponent* CCComponentContainer::get(const char* pName) const {
    if (!pName || !m_pComponents) {
        return nullptr;
    }
    return static_cast<CCComponent*>(m_pComponents->objectForKey(pName));
}

void CCComponentContainer::alloc() {
    m_pComponents = CCDictionary::create();
    m_pComponents->retain();
}

bool CCComponentContainer::add(CCComponent* pCom) {
    if (!pCom) {
        return false;
    }
    if (m_pComponents == nullptr) {
        alloc();
        m_pOwner->scheduleUpdate();
    }
    if (m_pComponents->objectForKey(pCom->getName()) != nullptr) {
        return false;
    }
    pCom->setOwner(m_pOwner);
    m_pComponents->setObject(pCom, pCom->getName());
    pCom->onEnter();
    return true;
}

bool CCComponentContainer::remove(const char* pName) {
    if (!pName || !m_pComponents) {
        return false;
    }
    const std::string name = pName;
    CCComponent* com = static_cast<CCComponent*>(m_pComponents->objectForKey(name));
    if (!com || isLeaving(com)) {
        return false;
    }
    // Held through onExit: the dictionary's reference goes with the removal.
    // Its onExit may take every component off, or this one again: it is told
    // once.
    com->retain();
    m_leaving.push_back(com);
    com->onExit();
    m_leaving.erase(std::find(m_leaving.begin(), m_leaving.end(), com));
    com->setOwner(nullptr);
    m_pComponents->removeObjectForKey(name);
    com->release();
    return true;
}

bool CCComponentContainer::isLeaving(const CCComponent* pCom) const {
    return std::find(m_leaving.begin(), m_leaving.end(), pCom) != m_leaving.end();
}

void CCComponentContainer::removeAll() {
    if (m_pComponents == nullptr) {
        return;
    }
    // One by one in their order: each is taken out, told and let go before the
    // next, so one that leaves still reaches those that have not. A held copy
    // of the list keeps them alive through their onExit, and the dictionary
    // drops each exactly once; one that an earlier one took off has left already.
    for (CCComponent* com : heldComponents(m_pComponents)) {
        const std::string name = com->getName();
        if (m_pComponents->objectForKey(name) == com && !isLeaving(com)) {
            m_pComponents->removeObjectForKey(name);
            com->onExit();
            com->setOwner(nullptr);
        }
        com->release();
    }
    m_pOwner->unscheduleUpdate();
}

void CCComponentContainer::visit(float fDelta) {
    if (m_pComponents == nullptr) {
        return;
    }
    // Held for the pass: an update may remove or add components.
    for (CCComponent* com : heldComponents(m_pComponents)) {
        if (com->getOwner() == m_pOwner) {
            com->update(fDelta);
        }
        com->release();
    }
}

bool CCComponentContainer::isEmpty() const { return m_pComponents == nullptr || m_pComponents->count() == 0; }
