// CCComponent.cpp: the base of per-node components.
#include "nodes/CCComponent.h"

#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"

// Gives components a base whose hooks do nothing, so a subclass overrides only those it needs; a
// new one starts enabled and without an owner until a container adds it.
CCComponent::CCComponent() : m_pOwner(nullptr), m_bEnabled(true) {}

CCComponent::~CCComponent() = default;

CCComponent* CCComponent::create() {
    CCComponent* ret = new CCComponent();
    return autoreleasedOrDeleted(ret, ret->init());
}

bool CCComponent::init() {
    m_bEnabled = true;
    return true;
}

void CCComponent::onEnter() {}

void CCComponent::onExit() {}

void CCComponent::update(float delta) { CC_UNUSED_PARAM(delta); }
