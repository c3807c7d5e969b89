// CDAudioManager.cpp: the audio session, the sound engine and the music channels.
#include "CDAudioManager.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "CDLongAudioSource.h"
#include "CDNotificationCenter.h"
#include "CDSoundEngine.h"

// Owns the sound engine and two music channels, steers the audio session and decides when music
// may sound. sharedManager makes the shared instance under the class lock, on first use or from
// the thread that initAsynchronously starts, and end releases it. init must run before music is
// loaded or switches are changed, since those methods use the engine and channels without null
// checks. setMode turns a mode into a session category and into willPlayBackgroundMusic_, which
// playing and resuming the background music consult. Application notices and session interruptions
// stop and restart sound, with resigned_ and interrupted_ pairing each end with its beginning.
const char* const kCDApplicationWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kCDApplicationDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kCDApplicationWillTerminate = "UIApplicationWillTerminateNotification";

namespace {

constexpr int kActivationRetries = 10;
constexpr double kActivationRetryDelay = 0.5;

CDAudioManager* g_sharedManager = nullptr;
int g_sharedManagerState = kCDManagerUninitialised;
bool g_configured = false;
int g_configuredMode = kCDAudioModeSoloUnlessOtherAudio;

// The manager's class lock: re-entrant, since sharedManager allocates under it.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The background initialiser. Joined when the manager ends or the process exits, so the
// thread never outlives the objects it touches.
struct Initialiser {
    std::thread thread;
    std::atomic<bool> done{false};
    ~Initialiser() { join(); }
    void join() {
        // Code run on the initialiser thread may call end and arrive here; a thread that joins
        // itself throws, so that case is skipped.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
};

Initialiser& initialiser() {
    static Initialiser i;
    return i;
}

// The manager lives until the process exits. Music still streaming then would call the
// sound library from its thread while the library shuts down, so it is stopped first.
void stopMusicAtExit() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (g_sharedManager == nullptr) return;
    for (int channel = 0; channel < 2; ++channel) {
        if (CDLongAudioSource* source = g_sharedManager->audioSourceForChannel(channel)) source->stop();
    }
}

}  // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // The static makes the registration happen once. classLock has already built its mutex, and
    // exit undoes things in reverse order, so the mutex still exists when the handler locks it.
    static const bool stopsAtExit = std::atexit(stopMusicAtExit) == 0;
    (void)stopsAtExit;
    if (g_sharedManager == nullptr) {
        const int mode = g_configured ? g_configuredMode : kCDAudioModeSoloUnlessOtherAudio;
        auto* manager = new CDAudioManager();
        manager->init(mode);
        // Pointer and state are set before the post, so an observer that calls sharedManager on
        // this thread passes the re-entrant lock and gets this instance instead of making a
        // second.
        g_sharedManager = manager;
        g_sharedManagerState = kCDManagerInitialised;
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_AudioManagerInitialised);
    }
    return g_sharedManager;
}

int CDAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return g_sharedManagerState;
}

// The state leaves uninitialised under the lock and does not return to it, so at most one thread
// is started. That thread waits in sharedManager until this method gives up the lock; if another
// caller gets there first, that caller makes the manager and the thread merely finds it.
void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (g_sharedManagerState != kCDManagerUninitialised) return;
    g_sharedManagerState = kCDManagerInitialising;
    configure(mode);
    Initialiser& init = initialiser();
    init.join();
    init.done = false;
    init.thread = std::thread([] {
        sharedManager();
        initialiser().done = true;
    });
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    g_configuredMode = mode;
    g_configured = true;
}

void CDAudioManager::end() {
    // The wait comes before the lock: the initialiser needs the class lock inside sharedManager,
    // so waiting for it with the lock held would deadlock.
    initialiser().join();
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (g_sharedManager != nullptr) {
        g_sharedManager->release();
        g_sharedManager = nullptr;
    }
}

CDAudioManager::CDAudioManager() = default;

CDAudioManager::~CDAudioManager() {
    // Stopping delivers an end of the music not yet told; a listener called now would
    // reach an audio engine that is being torn down.
    setBackgroundMusicCompletionListener(nullptr, nullptr);
    stopBackgroundMusic();
    CDNotificationCenter::defaultCenter()->removeObserver(this);
    CDAudioSession* session = CDAudioSession::sharedInstance();
    // Another delegate may have been set since init, so only this manager's own registration is
    // cleared.
    if (session->delegate() == this) session->setDelegate(nullptr);
    audioSessionSetActive(false);
    // The channels go before the engine: their players must not outlive the output.
    for (CDLongAudioSource*& channel : audioSourceChannels_) {
        if (channel != nullptr) channel->release();
        channel = nullptr;
    }
    if (soundEngine_ != nullptr) soundEngine_->release();
}

bool CDAudioManager::init(int mode) {
    CDAudioSession::sharedInstance()->setDelegate(this);
    mode_ = mode;
    backgroundMusicCompletionSelector_ = nullptr;
    backgroundMusicCompletionListener_ = nullptr;
    mute_ = false;
    resigned_ = false;
    interrupted_ = false;
    audioSessionActive_ = false;
    isObservingAppEvents_ = false;
    resignBehavior_ = kCDResignNone;
    enabled_ = true;
    setMode(mode);

    soundEngine_ = new CDSoundEngine();
    soundEngine_->init();

    // Nothing here is autoreleased: the manager may be made on the initialiser's thread,
    // which has no autorelease pool.
    for (int channel = 0; channel < 2; ++channel) {
        auto* source = new CDLongAudioSource();
        source->init();
        source->setBackgroundMusic(channel == kASC_Left);
        audioSourceChannels_[channel] = source;
    }
    // A second name for channel 0 without a retain of its own, so the destructor releases the
    // object once, through the channel array.
    backgroundMusic_ = audioSourceChannels_[kASC_Left];
    backgroundMusic_->setDelegate(this);

    CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_BadAlContext,
                                                      [this](const std::string&) { badAlContextHandler(); });
    return true;
}

void CDAudioManager::setMode(int mode) {
    mode_ = mode;
    switch (mode) {
        case kCDAudioModeAmbient:
            audioSessionCategory_ = kCDSessionCategoryAmbient;
            willPlayBackgroundMusic_ = false;
            break;
        case kCDAudioModeSolo:
            audioSessionCategory_ = kCDSessionCategorySoloAmbient;
            willPlayBackgroundMusic_ = true;
            break;
        case kCDAudioModePlayback:
            audioSessionCategory_ = kCDSessionCategoryPlayback;
            willPlayBackgroundMusic_ = true;
            break;
        case kCDAudioModePlayAndRecord:
            audioSessionCategory_ = kCDSessionCategoryPlayAndRecord;
            willPlayBackgroundMusic_ = true;
            break;
        // Takes kCDAudioModeSoloUnlessOtherAudio and any unknown number, and chooses afresh on
        // each call. With other audio playing, mode 2 gives the ambient category and
        // willPlayBackgroundMusic_ false, so playBackgroundMusic loads its file but does not start
        // it. Once the other audio has ended, setMode(2) gives solo ambient and true.
        default:
            if (isOtherAudioPlaying()) {
                audioSessionCategory_ = kCDSessionCategoryAmbient;
                willPlayBackgroundMusic_ = false;
            } else {
                audioSessionCategory_ = kCDSessionCategorySoloAmbient;
                willPlayBackgroundMusic_ = true;
            }
            break;
    }
    audioSessionSetCategory(audioSessionCategory_);
}

bool CDAudioManager::isOtherAudioPlaying() const { return CDAudioSession::sharedInstance()->isOtherAudioPlaying(); }

bool CDAudioManager::isDeviceMuted() const { return CDAudioSession::sharedInstance()->currentRoute().empty(); }

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return CDAudioSession::sharedInstance()->setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    // A refused request leaves audioSessionActive_ at its old value, and the false result is what
    // makes audioSessionResumed try again.
    if (!CDAudioSession::sharedInstance()->setActive(active)) return false;
    audioSessionActive_ = active;
    return true;
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) {
    if (channel < 0 || channel > 1) return nullptr;
    return audioSourceChannels_[channel];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) { backgroundMusic_->load(filePath); }

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    // The loop count goes first: loading the same path again rewinds the player, which
    // queues the start of the piece at once, to play as often as the count says then.
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    backgroundMusic_->load(filePath);
    if (willPlayBackgroundMusic_ && !mute_) backgroundMusic_->play();
}

void CDAudioManager::stopBackgroundMusic() {
    if (backgroundMusic_ != nullptr) backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    if (backgroundMusic_->isPlaying()) backgroundMusic_->pause();
}

void CDAudioManager::resumeBackgroundMusic() {
    if (willPlayBackgroundMusic_ && !mute_ && backgroundMusic_->paused()) backgroundMusic_->resume();
}

void CDAudioManager::rewindBackgroundMusic() { backgroundMusic_->rewind(); }

bool CDAudioManager::isBackgroundMusicPlaying() { return backgroundMusic_->isPlaying(); }

void CDAudioManager::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    mute_ = muteValue;
    soundEngine_->setMute(muteValue);
    for (int channel = 0; channel < 2; ++channel) audioSourceForChannel(channel)->setMute(muteValue);
}

void CDAudioManager::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    soundEngine_->setEnabled(enabledValue);
    for (int channel = 0; channel < 2; ++channel) audioSourceForChannel(channel)->setEnabled(enabledValue);
}

void CDAudioManager::setBackgroundMusicCompletionListener(CCObject* listener, SEL_CallFunc selector) {
    backgroundMusicCompletionListener_ = listener;
    backgroundMusicCompletionSelector_ = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {
    (void)audioSource;
    if (backgroundMusicCompletionSelector_ != nullptr && backgroundMusicCompletionListener_ != nullptr) {
        (backgroundMusicCompletionListener_->*backgroundMusicCompletionSelector_)();
    }
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    // The observers are added once, however often this is called, and stay if autoHandle is false
    // later. The handlers read resignBehavior_ when they run, so a new behaviour needs no new
    // registration.
    if (autoHandle && !isObservingAppEvents_) {
        CDNotificationCenter* center = CDNotificationCenter::defaultCenter();
        center->addObserver(this, kCDApplicationWillResignActive,
                            [this](const std::string&) { applicationWillResignActive(); });
        center->addObserver(this, kCDApplicationDidBecomeActive,
                            [this](const std::string&) { applicationDidBecomeActive(); });
        center->addObserver(this, kCDApplicationWillTerminate,
                            [this](const std::string&) { applicationWillTerminate(); });
        isObservingAppEvents_ = true;
    }
    resignBehavior_ = resignBehavior;
}

void CDAudioManager::applicationWillResignActive() {
    resigned_ = true;
    // Goes straight to the session and leaves mode_ alone, so that setMode(mode_) can bring the
    // right category back on return.
    audioSessionSetCategory(kCDSessionCategoryAmbient);
    if (resignBehavior_ == kCDResignStop) {
        for (int channel = 0; channel < 2; ++channel) audioSourceForChannel(channel)->stop();
    } else if (resignBehavior_ == kCDResignStopAndResume) {
        for (int channel = 0; channel < 2; ++channel) {
            CDLongAudioSource* source = audioSourceForChannel(channel);
            // Asked before the stop, which ends the playing. A channel that was silent is marked
            // false, which also clears a mark left by an earlier resign, so only music cut off
            // here is resumed.
            source->setSystemPaused(source->isPlaying());
            source->stop();
        }
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!resigned_) return;
    resigned_ = false;
    // Comes before the resume test because it works out willPlayBackgroundMusic_ again. In mode 2,
    // if another application has begun to play meanwhile, the flag turns false and the marked
    // channels stay stopped.
    setMode(mode_);
    if (resignBehavior_ == kCDResignStopAndResume && willPlayBackgroundMusic_) {
        for (int channel = 0; channel < 2; ++channel) {
            CDLongAudioSource* source = audioSourceForChannel(channel);
            if (source->systemPaused()) {
                source->resume();
                source->setSystemPaused(false);
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void CDAudioManager::audioSessionInterrupted() {
    if (interrupted_) return;
    interrupted_ = true;
    audioSessionSetActive(false);
    if (CDSoundEngine::hasCurrentContext()) CDSoundEngine::clearCurrentContext();
}

void CDAudioManager::audioSessionResumed() {
    if (!interrupted_) return;
    // Cleared before the retries: a kCDN_BadAlContext notice that arrives while they run finds
    // interrupted_ false in badAlContextHandler and starts no second round.
    interrupted_ = false;
    bool active = audioSessionSetActive(true);
    // One attempt has been made above; up to ten more follow, each after half a second, so the
    // calling thread can be held for about 5 seconds. If the first three attempts fail, the fourth
    // succeeds after 1.5 seconds.
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        CDAudioSession::sharedInstance()->sleepFor(kActivationRetryDelay);
        active = audioSessionSetActive(true);
    }
    if (!CDSoundEngine::hasCurrentContext()) soundEngine_->makeContextCurrent();
}

void CDAudioManager::badAlContextHandler() {
    // Stands in for an end of interruption that has not been delivered: interrupted_ is still set
    // and no context is current. In any other state the notice changes nothing.
    if (interrupted_ && !CDSoundEngine::hasCurrentContext()) audioSessionResumed();
}
