// PlatformAudioEngine.cpp: the engine behind the audio facade.
#include "PlatformAudioEngine.h"

#include <mutex>

#include "CDAudioManager.h"
#include "CDBufferManager.h"
#include "CDConfig.h"
#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

namespace GameAudio {
namespace Platform {

namespace {

// All of these are file-wide, so every SimpleAudioEngine instance works on the same objects. Only
// the buffer manager is created and released directly here; the audio manager comes from its own
// shared accessor, and the sound engine is borrowed from it.
SimpleAudioEngine* g_sharedEngine = nullptr;
CDAudioManager* g_audioManager = nullptr;
CDSoundEngine* g_soundEngine = nullptr;
CDBufferManager* g_bufferManager = nullptr;

// Built on first use, so it is ready however early sharedEngine() is called. Being recursive, it
// lets a thread already inside sharedEngine() or end() enter again without deadlock. It covers
// creation and teardown only; the playback methods read the globals without it.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (g_sharedEngine == nullptr) {
        auto* engine = new SimpleAudioEngine();
        engine->init();
        // Stored only after init(), so the pointer never names an engine whose managers are not
        // yet set up.
        g_sharedEngine = engine;
    }
    return g_sharedEngine;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Cleared before the manager ends, so this pointer is not left naming an ended object.
    g_audioManager = nullptr;
    CDAudioManager::end();
    if (g_bufferManager != nullptr) g_bufferManager->release();
    g_bufferManager = nullptr;
    if (g_sharedEngine != nullptr) g_sharedEngine->release();
    // With this null, the next sharedEngine() call builds a new engine and buffer manager.
    g_sharedEngine = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine() = default;

// Drops the shared pointers without releasing anything; the buffer manager's reference is given up
// in end().
SimpleAudioEngine::~SimpleAudioEngine() {
    g_audioManager = nullptr;
    g_soundEngine = nullptr;
    g_bufferManager = nullptr;
}

// The order matters: the sound engine is obtained from the audio manager, and the buffer manager
// needs that sound engine to be initialised.
bool SimpleAudioEngine::init() {
    g_audioManager = CDAudioManager::sharedManager();
    g_soundEngine = g_audioManager->soundEngine();
    g_bufferManager = new CDBufferManager();
    g_bufferManager->initWithEngine(g_soundEngine);
    mute_ = false;
    enabled_ = true;
    return true;
}

CDAudioManager* SimpleAudioEngine::audioManager() const { return g_audioManager; }
CDSoundEngine* SimpleAudioEngine::soundEngine() const { return g_soundEngine; }
CDBufferManager* SimpleAudioEngine::bufferManager() const { return g_bufferManager; }

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    g_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    g_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::stopBackgroundMusic() { g_audioManager->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { g_audioManager->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { g_audioManager->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { g_audioManager->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return g_audioManager->isBackgroundMusicPlaying(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return g_audioManager->willPlayBackgroundMusic(); }

float SimpleAudioEngine::backgroundMusicVolume() { return g_audioManager->backgroundMusic()->volume(); }

// Passed on without a range check. The facade clamps first, so its 1.5 arrives here as 1, while a
// direct caller's 1.5 goes through as it is.
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    g_audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() { return g_audioManager->soundEngine()->masterGain(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { g_audioManager->soundEngine()->setMasterGain(volume); }

std::uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

std::uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                            float gain) {
    // Passing true loads a file not yet held, so the first play of an effect that was not
    // preloaded also bears the cost of loading.
    const int soundId = g_bufferManager->bufferForFile(filePath, true);
    // A failed load gives the muted id instead of -1, so callers get one of the reserved ids.
    if (soundId == -1) return kCDSoundMuted;
    return g_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// The id here is the one playEffect() returned, not the buffer id that bufferForFile() gives.
void SimpleAudioEngine::stopEffect(std::uint32_t soundId) { g_soundEngine->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(std::uint32_t soundId) { g_soundEngine->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(std::uint32_t soundId) { g_soundEngine->resumeSound(soundId); }
void SimpleAudioEngine::stopAllEffects() { g_soundEngine->stopAllSounds(); }
void SimpleAudioEngine::pauseAllEffects() { g_soundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { g_soundEngine->resumeAllSounds(); }

// The buffer id is dropped, so a failed load goes unreported here; the facade finds out by looking
// the file up again without loading.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) { g_bufferManager->bufferForFile(filePath, true); }

// The path should be spelled as it was when loaded; the facade ensures this by resolving names to
// a tidied full path.
void SimpleAudioEngine::unloadEffect(const std::string& filePath) { g_bufferManager->releaseBufferForFile(filePath); }

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = g_bufferManager->bufferForFile(filePath, true);
    // Stops here so that a file that failed to load never asks the engine for a source.
    if (soundId == -1) return nullptr;
    return g_soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool muteValue) {
    // The comparison is with the last value set through this object, not the manager's own state,
    // so repeating a value does not reach the manager.
    if (muteValue == mute_) return;
    mute_ = muteValue;
    g_audioManager->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    g_audioManager->setEnabled(enabledValue);
}

}  // namespace Platform
}  // namespace GameAudio
