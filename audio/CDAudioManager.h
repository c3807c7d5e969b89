// CDAudioManager.h: the owner of audio: the session category, the sound engine, the two
// music channels (channel 0 is the background music), interruptions and a lost context.
#ifndef AUDIO_CDAUDIOMANAGER_H
#define AUDIO_CDAUDIOMANAGER_H

#include <string>

#include "CDAudioProtocols.h"
#include "CDAudioSession.h"
#include "base/CCObject.h"

class CDLongAudioSource;
class CDSoundEngine;

enum {
    kCDAudioModeAmbient = 0,
    kCDAudioModeSolo = 1,
    kCDAudioModeSoloUnlessOtherAudio = 2,
    kCDAudioModePlayback = 3,
    kCDAudioModePlayAndRecord = 4,
};

enum {
    kCDResignNone = 0,
    kCDResignStopAndResume = 1,
    kCDResignStop = 2,
};

enum {
    kCDManagerUninitialised = 0,
    kCDManagerInitialising = 1,
    kCDManagerInitialised = 2,
};

enum {
    kASC_Left = 0,
    kASC_Right = 1,
};

// The application's lifecycle notifications, observed when resign handling is automatic.
extern const char* const kCDApplicationWillResignActive;
extern const char* const kCDApplicationDidBecomeActive;
extern const char* const kCDApplicationWillTerminate;

class CDAudioManager : public CCObject,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       private CDAudioSessionDelegate {
public:
    // Created on first use with the configured mode (kCDAudioModeSoloUnlessOtherAudio
    // unless configure ran); posts kCDN_AudioManagerInitialised.
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    // Creates the shared manager on a background thread; only while uninitialised.
    static void initAsynchronously(int mode);
    static void configure(int mode);
    // Releases the shared manager (the state value is kept).
    static void end();

    CDAudioManager();
    ~CDAudioManager() override;
    bool init(int mode);

    void setMode(int mode);
    int mode() const { return mode_; }
    const std::string& audioSessionCategory() const { return audioSessionCategory_; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    bool audioSessionActive() const { return audioSessionActive_; }
    bool interrupted() const { return interrupted_; }

    // Channel 0 or 1; null for any other index.
    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    // Marks the music paused only when it is playing, so that a pause and resume pair
    // (the application going to the background and back) never restarts music that had
    // been stopped or had finished.
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }

    CDSoundEngine* soundEngine() const { return soundEngine_; }
    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    // The listener is not retained.
    void setBackgroundMusicCompletionListener(CCObject* listener, SEL_CallFunc selector);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return resignBehavior_; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

private:
    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }

    CDSoundEngine* soundEngine_ = nullptr;
    CDLongAudioSource* backgroundMusic_ = nullptr;
    CDLongAudioSource* audioSourceChannels_[2] = {nullptr, nullptr};
    std::string audioSessionCategory_;
    int mode_ = kCDAudioModeSoloUnlessOtherAudio;
    CCObject* backgroundMusicCompletionListener_ = nullptr;
    SEL_CallFunc backgroundMusicCompletionSelector_ = nullptr;
    bool willPlayBackgroundMusic_ = false;
    bool mute_ = false;
    bool enabled_ = true;
    bool resigned_ = false;
    bool interrupted_ = false;
    bool audioSessionActive_ = false;
    bool isObservingAppEvents_ = false;
    int resignBehavior_ = kCDResignNone;
};

#endif  // AUDIO_CDAUDIOMANAGER_H
