// CDSoundSource.cpp: a steerable sound on a source kept away from the effects pool.
#include "CDSoundSource.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "CDNotificationCenter.h"
#include "CDSoundEngine.h"

CDSoundSource::CDSoundSource() = default;

CDSoundSource::~CDSoundSource() {
    if (engine_ != nullptr) engine_->_soundSourcePreRelease(this);
}

bool CDSoundSource::init(std::uint32_t theSourceId, int index, CDSoundEngine* engine) {
    sourceId_ = theSourceId;
    sourceIndex_ = index;
    engine_ = engine;
    if (engine_ != nullptr) engine_->_soundSourceAdded(this);
    enabled_ = true;
    mute_ = false;
    alGetError();
    ALfloat current = 1.0f;
    alGetSourcef(sourceId_, AL_GAIN, &current);
    preMuteGain_ = current;
    recordError();
    return true;
}

void CDSoundSource::recordError() { lastError_.store(alGetError()); }

bool CDSoundSource::live() {
    if (engine_ == nullptr) {
        lastError_.store(AL_INVALID_NAME);
        return false;
    }
    // An engine kept past the next one's making (a fader holds it): the current
    // context is the next engine's, whose sources carry the names of ours.
    if (engine_->anotherContextIsCurrent()) {
        lastError_.store(AL_INVALID_OPERATION);
        return false;
    }
    return true;
}

void CDSoundSource::setPitch(float pitch) {
    if (!live()) return;
    alSourcef(sourceId_, AL_PITCH, pitch);
    recordError();
}

float CDSoundSource::pitch() {
    if (!live()) return 1.0f;
    ALfloat value = 1.0f;
    alGetSourcef(sourceId_, AL_PITCH, &value);
    recordError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    // The library refuses a gain below 0 and keeps the one it had (full, for a new
    // source); a fade in from silence asks for a hair below 0 at its start.
    if (gain < 0.0f) gain = 0.0f;
    if (mute_) {
        preMuteGain_ = gain;
        return;
    }
    if (!live()) return;
    alSourcef(sourceId_, AL_GAIN, gain);
    recordError();
}

float CDSoundSource::gain() {
    if (mute_) return preMuteGain_;
    if (!live()) return 0.0f;
    ALfloat value = 1.0f;
    alGetSourcef(sourceId_, AL_GAIN, &value);
    recordError();
    return value;
}

void CDSoundSource::setPan(float pan) {
    if (!live()) return;
    const ALfloat position[3] = {pan, 0.0f, 0.0f};
    alSourcefv(sourceId_, AL_POSITION, position);
    recordError();
}

float CDSoundSource::pan() {
    if (!live()) return 0.0f;
    ALfloat position[3] = {0.0f, 0.0f, 0.0f};
    alGetSourcefv(sourceId_, AL_POSITION, position);
    recordError();
    return position[0];
}

void CDSoundSource::setLooping(bool looping) {
    if (!live()) return;
    alSourcei(sourceId_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool CDSoundSource::looping() {
    if (!live()) return false;
    ALfloat value = 0.0f;
    alGetSourcef(sourceId_, AL_LOOPING, &value);
    recordError();
    return value != 0.0f;
}

bool CDSoundSource::isPlaying() {
    if (!live()) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(sourceId_, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

bool CDSoundSource::play() {
    if (!enabled_) return false;
    if (!live()) return false;
    // A lost output device is found here as when an effect starts; the engine may then
    // have moved this source to the next device, or let it go when that has fewer.
    const bool hasOutput = engine_->_soundSourceKeepOutput();
    if (!live()) return false;
    if (!hasOutput || soundLost_) {
        lastError_.store(AL_INVALID_OPERATION);
        return false;
    }
    alSourcePlay(sourceId_);
    recordError();
    if (lastError_.load() == AL_NO_ERROR) return true;
    if (alcGetCurrentContext() == nullptr) {
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext);
    }
    return false;
}

bool CDSoundSource::pause() {
    if (!live()) return false;
    alSourcePause(sourceId_);
    recordError();
    return lastError_.load() == AL_NO_ERROR;
}

bool CDSoundSource::stop() {
    if (!live()) return false;
    alSourceStop(sourceId_);
    recordError();
    return lastError_.load() == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    if (!live()) return false;
    alSourceRewind(sourceId_);
    recordError();
    return lastError_.load() == AL_NO_ERROR;
}

void CDSoundSource::setSoundId(int soundId) {
    if (engine_ != nullptr) engine_->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() const {
    return engine_ != nullptr ? engine_->bufferDurationInSeconds(soundId_) : -1.0f;
}

void CDSoundSource::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    if (!live()) {
        mute_ = muteValue;
        return;
    }
    if (muteValue) {
        preMuteGain_ = gain();
        alSourcef(sourceId_, AL_GAIN, 0.0f);
        recordError();
        mute_ = true;
    } else {
        mute_ = false;
        alSourcef(sourceId_, AL_GAIN, preMuteGain_);
        recordError();
    }
}

void CDSoundSource::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    if (!enabled_) stop();
}
