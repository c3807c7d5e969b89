// PlatformAudioEngine.h: the engine behind the audio facade: it composes the audio
// manager, its sound engine and a buffer manager.
#ifndef AUDIO_PLATFORMAUDIOENGINE_H
#define AUDIO_PLATFORMAUDIOENGINE_H

#include <cstdint>
#include <string>

#include "CDAudioProtocols.h"
#include "base/CCObject.h"

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

namespace GameAudio {
namespace Platform {

class SimpleAudioEngine : public CCObject, public CDAudioInterruptProtocol {
public:
    // Created on first use, under a lock, with the shared audio manager.
    static SimpleAudioEngine* sharedEngine();
    // Releases the shared engine and ends the audio manager. Nothing in the game calls it;
    // tests use it to start afresh.
    static void end();

    SimpleAudioEngine();
    ~SimpleAudioEngine() override;
    bool init();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void playBackgroundMusic(const std::string& filePath);  // loops
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    std::uint32_t playEffect(const std::string& filePath, bool loop);
    std::uint32_t playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(std::uint32_t soundId);
    void pauseEffect(std::uint32_t soundId);
    void resumeEffect(std::uint32_t soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    // Autoreleased, or null when the file cannot be loaded or no source is free.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    CDAudioManager* audioManager() const;
    CDSoundEngine* soundEngine() const;
    CDBufferManager* bufferManager() const;

private:
    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace Platform
}  // namespace GameAudio

#endif  // AUDIO_PLATFORMAUDIOENGINE_H
