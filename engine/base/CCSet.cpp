// CCSet.cpp: the address-ordered set of retained objects.
#include "base/CCSet.h"

#include "base/CCDataVisitor.h"
#include "base/ccHeldRelease.h"

CCSet::CCSet() : m_pSet(new std::set<CCObject*>) {}

CCSet::CCSet(const CCSet& rSetObject) : CCObject(rSetObject), m_pSet(new std::set<CCObject*>(*rSetObject.m_pSet)) {
    for (CCObject* pObj : *m_pSet) {
        pObj->retain();
    }
}

CCSet::~CCSet() {
    removeAllObjects();
    CC_SAFE_DELETE(m_pSet);
}

CCSet* CCSet::create() {
    CCSet* pRet = new CCSet();
    pRet->autorelease();
    return pRet;
}

CCSet* CCSet::copy() {
    return new CCSet(*this);
}

CCSet* CCSet::mutableCopy() {
    return copy();
}

int CCSet::count() {
    return static_cast<int>(m_pSet->size());
}

void CCSet::addObject(CCObject* pObject) {
    if (pObject == nullptr) {
        CCLogCall("CCSet::addObject: null object ignored");
        return;
    }
    // One entry per object holds one reference: adding a member again changes nothing.
    if (m_pSet->insert(pObject).second) {
        pObject->retain();
    }
}

void CCSet::removeObject(CCObject* pObject) {
    if (m_pSet->erase(pObject) > 0) {
        pObject->release();
    }
}

void CCSet::removeAllObjects() {
    // Emptied before the releases, so a destructor that looks at this set
    // finds no dying member.
    std::set<CCObject*> members;
    members.swap(*m_pSet);
    for (CCObject* pObj : members) {
        ccReleaseHeld(pObj);
    }
}

bool CCSet::containsObject(CCObject* pObject) {
    return m_pSet->find(pObject) != m_pSet->end();
}

CCSetIterator CCSet::begin() {
    return m_pSet->begin();
}

CCSetIterator CCSet::end() {
    return m_pSet->end();
}

CCObject* CCSet::anyObject() {
    if (m_pSet->empty()) {
        return nullptr;
    }
    return *m_pSet->begin();
}

void CCSet::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}
