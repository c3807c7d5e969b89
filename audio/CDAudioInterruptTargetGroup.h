// CDAudioInterruptTargetGroup.h: passes mute and enable switches on to a list of members.
#ifndef AUDIO_CDAUDIOINTERRUPTTARGETGROUP_H
#define AUDIO_CDAUDIOINTERRUPTTARGETGROUP_H

#include <vector>

#include "CDAudioProtocols.h"
#include "base/CCObject.h"

class CDAudioInterruptTargetGroup : public CCObject, public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup();
    // Releases the members that are engine objects.
    ~CDAudioInterruptTargetGroup() override;
    bool init();

    // The member takes on the group's switches, then joins; an engine object is retained.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    // Removes every entry that is this very object.
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    int targetCount() const { return static_cast<int>(children_.size()); }

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

private:
    bool mute_ = false;
    bool enabled_ = true;
    std::vector<CDAudioInterruptProtocol*> children_;
};

#endif  // AUDIO_CDAUDIOINTERRUPTTARGETGROUP_H
