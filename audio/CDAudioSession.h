// CDAudioSession.h: the application's audio session: its category, whether it is active,
// whether other applications play sound, and the interruptions that stop our sound.
// The desktop has no system arbiter, so the session accepts every request unless told
// otherwise; tests and the application drive interruptions through it.
#ifndef AUDIO_CDAUDIOSESSION_H
#define AUDIO_CDAUDIOSESSION_H

#include <functional>
#include <string>
#include <vector>

extern const char* const kCDSessionCategoryAmbient;
extern const char* const kCDSessionCategorySoloAmbient;
extern const char* const kCDSessionCategoryPlayback;
extern const char* const kCDSessionCategoryPlayAndRecord;

// Receives the session's interruption callbacks.
class CDAudioSessionDelegate {
public:
    virtual ~CDAudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class CDAudioSession {
public:
    static CDAudioSession* sharedInstance();

    void setDelegate(CDAudioSessionDelegate* delegate);
    CDAudioSessionDelegate* delegate() const;

    bool setCategory(const std::string& category);
    const std::string& category() const { return category_; }
    bool setActive(bool active);
    bool isActive() const { return active_; }

    bool isOtherAudioPlaying() const { return otherAudioPlaying_; }
    // The current output route; empty when there is none.
    const std::string& currentRoute() const { return route_; }

    // The system's side, for the application and for tests.
    void setOtherAudioPlaying(bool playing) { otherAudioPlaying_ = playing; }
    void setCurrentRoute(const std::string& route) { route_ = route; }
    // The next `count` activations fail, as when another application holds the device.
    void failNextActivations(int count) { failingActivations_ = count; }
    void setCategoryChangesFail(bool fail) { categoryFails_ = fail; }
    // Tell the delegate, then every interruption listener (the open music players), that an
    // interruption began or ended.
    void beginInterruption();
    void endInterruption();
    bool isInterrupted() const { return interrupted_; }

    void addInterruptionListener(CDAudioSessionDelegate* listener);
    void removeInterruptionListener(CDAudioSessionDelegate* listener);

    // How the audio manager waits between activation attempts; tests replace it.
    using SleepFunction = std::function<void(double seconds)>;
    void setSleepFunction(SleepFunction sleep);
    void sleepFor(double seconds) const;

    // Back to the state of a freshly started application (tests).
    void reset();

    int activationAttempts() const { return activationAttempts_; }

private:
    CDAudioSession();

    CDAudioSessionDelegate* delegate_ = nullptr;
    std::string category_;
    std::string route_;
    bool active_ = false;
    bool otherAudioPlaying_ = false;
    bool categoryFails_ = false;
    bool interrupted_ = false;
    std::vector<CDAudioSessionDelegate*> listeners_;
    int failingActivations_ = 0;
    int activationAttempts_ = 0;
    SleepFunction sleep_;
};

#endif  // AUDIO_CDAUDIOSESSION_H
