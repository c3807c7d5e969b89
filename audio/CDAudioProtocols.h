// CDAudioProtocols.h: the small interfaces that audio objects share.
#ifndef AUDIO_CDAUDIOPROTOCOLS_H
#define AUDIO_CDAUDIOPROTOCOLS_H

// Anything that can be muted and switched off: the manager, both music channels,
// the sound engine, sound sources, interrupt target groups and the platform engine.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};

// Play controls of a steerable sound; each reports whether the sound library accepted it.
class CDAudioTransportProtocol {
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

class CDLongAudioSource;

// Told by a music channel when its file finished or changed. Both have empty defaults,
// standing in for "the delegate does not respond to it".
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) { (void)audioSource; }
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) { (void)audioSource; }
};

#endif  // AUDIO_CDAUDIOPROTOCOLS_H
