// CDLongAudioSource.h: a music channel: one long file at a time, streamed by a music player.
#ifndef AUDIO_CDLONGAUDIOSOURCE_H
#define AUDIO_CDLONGAUDIOSOURCE_H

#include <memory>
#include <string>

#include "CDAudioProtocols.h"
#include "CDMusicPlayer.h"
#include "base/CCObject.h"

enum {
    kCDLongSourceInit = 0,
    kCDLongSourceLoaded = 1,
};

class CDLongAudioSource : public CCObject, public CDAudioInterruptProtocol, private CDMusicPlayerDelegate {
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;
    bool init();

    // A new path replaces the player; the same path again only pauses and rewinds.
    void load(const std::string& filePath);
    void play();
    void pause();
    void stop();
    void resume();
    void rewind();
    bool isPlaying();

    void setVolume(float volume);
    float volume() const { return volume_; }
    void setNumberOfLoops(int loops);
    int numberOfLoops() const { return numberOfLoops_; }

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    bool paused() const { return paused_; }
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool value) { systemPaused_ = value; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool value) { backgroundMusic_ = value; }
    int state() const { return state_; }
    // Null when the last file could not be opened, or before the first load.
    CDMusicPlayer* audioSourcePlayer() const { return player_.get(); }
    const std::string& audioSourceFilePath() const { return filePath_; }
    CDLongAudioSourceDelegate* delegate() const { return delegate_; }
    // Not retained.
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }

    // Delivers the player's pending "finished" to the delegate. Each operation of this
    // class does it too; an application that wants the news promptly calls it per frame.
    void dispatchPlayerEvents();

private:
    void audioPlayerDidFinishPlaying(CDMusicPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(CDMusicPlayer* player) override;
    void audioPlayerEndInterruption(CDMusicPlayer* player) override;

    std::unique_ptr<CDMusicPlayer> player_;
    std::string filePath_;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    CDLongAudioSourceDelegate* delegate_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool systemPaused_ = false;
    int state_ = kCDLongSourceInit;
};

#endif  // AUDIO_CDLONGAUDIOSOURCE_H
