// CDSoundSource.h: one engine source held for the lifetime of this object, so that a sound
// can be steered while effects never take that source.
#ifndef AUDIO_CDSOUNDSOURCE_H
#define AUDIO_CDSOUNDSOURCE_H

#include <atomic>
#include <cstdint>

#include "CDAudioProtocols.h"
#include "base/CCObject.h"

class CDSoundEngine;

class CDSoundSource : public CCObject, public CDAudioTransportProtocol, public CDAudioInterruptProtocol {
public:
    CDSoundSource();
    // Unlocks the source in the engine.
    ~CDSoundSource() override;

    bool init(std::uint32_t theSourceId, int index, CDSoundEngine* engine);

    void setPitch(float pitch);
    float pitch();
    void setGain(float gain);
    float gain();
    // Left -1 to right 1.
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    // Attaches another loaded sound.
    void setSoundId(int soundId);
    int soundId() const { return soundId_; }
    float durationInSeconds() const;

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    int lastError() const { return lastError_.load(); }

    // For the engine.
    std::uint32_t sourceId() const { return sourceId_; }
    // The engine is going: its source goes with it, and a later engine may name one of
    // its own alike. Every operation then fails with AL_INVALID_NAME in lastError.
    void engineGone() { engine_ = nullptr; }
    int sourceIndex() const { return sourceIndex_; }
    void setSoundIdFromEngine(int soundId) {
        soundId_ = soundId;
        soundLost_ = false;
    }
    // The engine made its sources again on another output device.
    void setSourceIdFromEngine(std::uint32_t sourceId) { sourceId_ = sourceId; }
    // ...and the sound attached did not come back there (its samples were given as
    // data): play fails with AL_INVALID_OPERATION until a sound is set again (as it
    // does while a lost device has none in its place).
    void soundLostFromEngine() { soundLost_ = true; }
    bool soundLost() const { return soundLost_; }

private:
    void recordError();
    // Whether the engine (and so the source) is still there and its context, not
    // another engine's, is current; records the error if not.
    bool live();

    std::atomic<int> lastError_{0};
    std::uint32_t sourceId_ = 0;
    int sourceIndex_ = -1;
    CDSoundEngine* engine_ = nullptr;
    int soundId_ = -1;
    float preMuteGain_ = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
    bool soundLost_ = false;
};

#endif  // AUDIO_CDSOUNDSOURCE_H
