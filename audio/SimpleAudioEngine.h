// SimpleAudioEngine.h: the one entry to audio for the game and its scripts: background
// music and sound effects by file name.
#ifndef AUDIO_SIMPLEAUDIOENGINE_H
#define AUDIO_SIMPLEAUDIOENGINE_H

#include <cstdint>

namespace GameAudio {

class TypeInfo {
public:
    virtual unsigned int getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

class SimpleAudioEngine : public TypeInfo {
public:
    // Created on the first call and kept until the process exits.
    static SimpleAudioEngine* sharedEngine();

    // File names are resolved through the engine's file utilities.
    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    // The flag is ignored: the music data stays loaded either way.
    void stopBackgroundMusic(bool bReleaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    // Clamped to 0..1 (not a number gives 1).
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    // The source that plays the effect, kCDSoundMuted (not loaded, or effects off) or
    // kCDNoSource (no source free). An id names a source, not one playing: once the effect
    // ended it may address a later effect.
    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    // Only a paused effect plays again.
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

    unsigned int getClassTypeInfo() override;

private:
    SimpleAudioEngine() = default;
    ~SimpleAudioEngine() = default;  // never destroyed
};

}  // namespace GameAudio

#endif  // AUDIO_SIMPLEAUDIOENGINE_H
