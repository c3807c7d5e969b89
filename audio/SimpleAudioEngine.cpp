// SimpleAudioEngine.cpp: the audio facade: names resolved, then handed to the platform engine.
#include "SimpleAudioEngine.h"

#include <cctype>
#include <string>

#include "CDAudioManager.h"
#include "CDBufferManager.h"
#include "CDLongAudioSource.h"
#include "CDPcmLoader.h"
#include "CDSoundEngine.h"
#include "CDUtilities.h"
#include "PlatformAudioEngine.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/ccFileSystem.h"
#include "support/ccReportedNames.h"

namespace GameAudio {

namespace {

SimpleAudioEngine* g_instance = nullptr;

Platform::SimpleAudioEngine* platformEngine() { return Platform::SimpleAudioEngine::sharedEngine(); }

// A null name (a script passing nil) resolves as the empty name, which loads nothing.
// The effects loaded are known by their tidied full path, so that every spelling
// of a file's name names one effect.
std::string resolve(const char* name) {
    return ccTidyPath(CCFileUtils::sharedFileUtils()->fullPathForFilename(name != nullptr ? name : ""));
}

// A file that cannot be played is looked into once per name, and logged as the
// script gave it, with what is wrong with it; calls keep their results (an
// effect's reserved id). Without an output device nothing loads, yet a sound
// file that is fine is no news.
template <typename Diagnose>
void reportFailure(const char* name, Diagnose diagnose) {
    static ccReportedNames reported;
    if (name == nullptr || *name == '\0' || !reported.firstTime(name)) return;
    const char* problem = diagnose();
    if (problem != nullptr) CCLogCall("SimpleAudioEngine: cannot load %s (%s)", ccTextForLog(name).c_str(), problem);
}

static_assert(CDSoundEngine::kMaxSoundId == 65536, "the refusal names the number of effects");

void checkEffect(const char* name, const std::string& path) {
    CDBufferManager* buffers = platformEngine()->bufferManager();
    if (buffers->bufferForFile(path, false) != -1) return;
    reportFailure(name, [&] {
        return buffers->full() ? "65536 effects are loaded; unload one first" : CDPcmLoadFailure(path.c_str());
    });
}

void checkMusic(const char* name, const std::string& path) {
    CDLongAudioSource* music = platformEngine()->audioManager()->backgroundMusic();
    if (music == nullptr || music->audioSourcePlayer() != nullptr) return;
    reportFailure(name, [&] {
        return CDSoundFileProblem(CDUtilities::fullPathFromRelativePath(path).c_str());
    });
}

float clampVolume(float volume) {
    double v = volume;
    if (!(v < 1.0)) v = 1.0;
    if (v < 0.0) v = 0.0;
    return static_cast<float>(v);
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    if (g_instance == nullptr) g_instance = new SimpleAudioEngine();
    return g_instance;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath) {
    const std::string path = resolve(pszFilePath);
    platformEngine()->preloadBackgroundMusic(path);
    checkMusic(pszFilePath, path);
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
    const std::string path = resolve(pszFilePath);
    platformEngine()->playBackgroundMusic(path, bLoop);
    checkMusic(pszFilePath, path);
}

void SimpleAudioEngine::stopBackgroundMusic(bool bReleaseData) {
    (void)bReleaseData;
    platformEngine()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() { platformEngine()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { platformEngine()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { platformEngine()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return platformEngine()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return platformEngine()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return platformEngine()->backgroundMusicVolume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    platformEngine()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return platformEngine()->effectsVolume(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { platformEngine()->setEffectsVolume(clampVolume(volume)); }

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop) {
    const std::string path = resolve(pszFilePath);
    const unsigned int id = platformEngine()->playEffect(path, bLoop);
    checkEffect(pszFilePath, path);
    return id;
}

void SimpleAudioEngine::pauseEffect(unsigned int nSoundId) { platformEngine()->pauseEffect(nSoundId); }
void SimpleAudioEngine::pauseAllEffects() { platformEngine()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(unsigned int nSoundId) { platformEngine()->resumeEffect(nSoundId); }
void SimpleAudioEngine::resumeAllEffects() { platformEngine()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(unsigned int nSoundId) { platformEngine()->stopEffect(nSoundId); }
void SimpleAudioEngine::stopAllEffects() { platformEngine()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* pszFilePath) {
    const std::string path = resolve(pszFilePath);
    platformEngine()->preloadEffect(path);
    checkEffect(pszFilePath, path);
}

void SimpleAudioEngine::unloadEffect(const char* pszFilePath) {
    const std::string path = resolve(pszFilePath);
    platformEngine()->unloadEffect(path);
}

unsigned int SimpleAudioEngine::getClassTypeInfo() {
    // A hash of the class's type name, fixed so that it does not depend on the compiler.
    static const char kTypeName[] = "N9GameAudio17SimpleAudioEngineE";
    std::uint32_t hash = 0;
    for (const char* c = kTypeName; *c != '\0'; ++c) {
        hash = (hash * 16777619u) ^ (static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(*c))) & 0xFFu);
    }
    return hash;
}

}  // namespace GameAudio
