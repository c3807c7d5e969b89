// CDAudioInterruptTargetGroup.cpp: mute and enable for a list of audio objects at once.
#include "CDAudioInterruptTargetGroup.h"

#include <algorithm>

namespace {
// Passes mute and enable switches on to its members; being an interrupt target itself, a group can
// also hold other groups. Members that asObject finds to be engine objects are retained once per
// entry, while others are not owned and must outlive their membership. Both setters loop over the
// live list, so a member must not add or remove targets here from within its own setter.
CCObject* asObject(CDAudioInterruptProtocol* target) { return dynamic_cast<CCObject*>(target); }
}  // namespace

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() { children_.reserve(32); }

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* child : children_) {
        if (CCObject* o = asObject(child)) o->release();
    }
}

bool CDAudioInterruptTargetGroup::init() {
    mute_ = false;
    enabled_ = true;
    return true;
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget) {
    if (interruptibleTarget == nullptr) return;
    interruptibleTarget->setMute(mute_);
    interruptibleTarget->setEnabled(enabled_);
    if (CCObject* o = asObject(interruptibleTarget)) o->retain();
    children_.push_back(interruptibleTarget);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget) {
    const auto firstRemoved = std::remove(children_.begin(), children_.end(), interruptibleTarget);
    // Each entry holds one retain: a target added three times gives removed = 3 and so three
    // releases, made after the erase so that no entry points at a destroyed object.
    const auto removed = static_cast<int>(std::distance(firstRemoved, children_.end()));
    children_.erase(firstRemoved, children_.end());
    if (CCObject* o = asObject(interruptibleTarget)) {
        for (int i = 0; i < removed; ++i) o->release();
    }
}

void CDAudioInterruptTargetGroup::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    mute_ = muteValue;
    for (CDAudioInterruptProtocol* child : children_) child->setMute(muteValue);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    for (CDAudioInterruptProtocol* child : children_) child->setEnabled(enabledValue);
}
