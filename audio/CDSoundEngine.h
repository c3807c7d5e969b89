// CDSoundEngine.h: short sounds: a table of sample buffers addressed by sound id, a pool of
// at most 32 playing sources, and source groups from which each sound takes a source.
#ifndef AUDIO_CDSOUNDENGINE_H
#define AUDIO_CDSOUNDENGINE_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDAudioProtocols.h"
#include "CDConfig.h"
#include "base/CCObject.h"

class CCArray;
class CDSoundSource;

class CDSoundEngine : public CCObject, public CDAudioInterruptProtocol {
public:
    // Sound ids from this value on are refused: a script could otherwise grow the table
    // without bound.
    static constexpr int kMaxSoundId = 65536;

    CDSoundEngine();
    ~CDSoundEngine() override;

    // Opens the default output device. Without one the engine is not functioning and
    // every load and play fails quietly; init still succeeds.
    // A device lost later (headphones unplugged, the sound server restarted) is found
    // when a sound is started, and the default device is opened in its place (tried
    // again at most twice a second while none can be). Sounds then playing are gone;
    // the buffers loaded from files are loaded again from them, those loaded from data
    // come back empty. Sound sources callers hold keep their settings and sound; one
    // whose sound came back empty fails to play until it is given a sound again.
    bool init();
    // Autoreleased, initialised engine.
    static CDSoundEngine* create();

    // For engines created afterwards.
    static void setMixerSampleRate(float sampleRate);

    // A source name, kCDSoundMuted or kCDNoSource; kCDSoundMuted also while a lost
    // device has no other in its place.
    std::uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(std::uint32_t sourceId);
    void pauseSound(std::uint32_t sourceId);
    // Only a paused source plays again.
    void resumeSound(std::uint32_t sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    // kCDSourceStateInitial, ...Playing, ...Paused or ...Stopped; Initial for a name that
    // is not a source.
    int sourceState(std::uint32_t sourceId) const;

    // Groups take consecutive runs of the sources, in order. Sizes past the available
    // sources are cut down; negative sizes count as 0.
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    // Elements that are numbers (CCInteger, CCFloat, CCDouble, CCBool, CCString) give
    // their integer value; anything else 0.
    bool defineSourceGroups(CCArray* sourceGroupDefinitions);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true silences the group and stops it; false lets it play again. (The name reads
    // inverted; callers of this interface rely on it as it is.)
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // Whether the group is silenced; false for an id outside the groups.
    bool sourceGroupEnabled(int sourceGroupId) const;

    int sourceGroupTotal() const { return static_cast<int>(groups_.size()); }
    int sourceTotal() const { return sourceTotal_.load(); }
    bool functioning() const { return functioning_; }
    int lastErrorCode() const { return lastErrorCode_.load(); }
    bool getGainWorks() const { return getGainWorks_; }
    // The engine's context, as an opaque handle.
    void* openALContext() const { return context_; }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    int bufferTotal() const;

    float masterGain() const;
    void setMasterGain(float gain);

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    // Loads a whole file into the buffer of `soundId`; false when it cannot be read.
    bool loadBuffer(int soundId, const char* filePath);
    // The data stays the caller's; null data marks the buffer failed.
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    // An array of CDBufferLoadRequest, loaded on a thread of its own; progress goes from
    // 0 to 1 and kCDN_AsynchLoadComplete is posted (on that thread) at the end.
    void loadBuffersAsynchronously(CCArray* loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;

    // Autoreleased source that keeps one engine source for itself, or null.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // For CDSoundSource.
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _lockSource(int sourceIndex, bool lock);
    void _soundSourceAdded(CDSoundSource* soundSource);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    // Finds a lost output device as playSound does; false while none replaced it.
    bool _soundSourceKeepOutput();
    // Whether a context other than the engine's is current (see the .cpp): then
    // neither the engine nor its sound sources act.
    bool anotherContextIsCurrent() const;

    // In place of the sound library's answer to whether an output device (the effects'
    // or the music's, as an opaque handle) is still connected, for tests; null restores it.
    using OutputConnectedProbe = bool (*)(void* device);
    static void setOutputConnectedProbe(OutputConnectedProbe probe);

    // For the audio manager: whether any context is current, and switching it.
    static bool hasCurrentContext();
    static void clearCurrentContext();
    void makeContextCurrent();

private:
    struct BufferInfo {
        std::uint32_t alBuffer = 0;
        int state = kCDBufferEmpty;
        void* pendingData = nullptr;
        int format = 0;
        int byteSize = 0;
        int sampleRate = 0;
        // The full path of the file the samples came from; empty for data.
        std::string filePath;
    };
    struct SourceInfo {
        bool usable = false;
        std::uint32_t alSource = 0;
        std::uint32_t attachedBuffer = 0;
    };
    struct SourceGroup {
        int searchStart = 0;
        int searchCursor = 0;
        int memberCount = 0;
        bool silenced = false;
        bool nonInterruptible = false;
        std::vector<int> members;  // (source index << 1) | locked
    };

    bool openAL();
    // Finds a lost output device and puts the default one in its place.
    void keepOutput();
    bool reopenOutput();
    // Whether the device was found lost and none replaced it yet (known only while the
    // engine's context is current; without one, an interrupted session, it is not).
    bool outputLostWithOwnContext() const;
    bool loadBufferLocked(int soundId, const void* soundData, int format, int size, int freq,
                          const std::string& filePath);
    void generateBuffers(int start, int end);
    void generateSources();
    bool setUpSourceGroups(const int* definitions, int total);
    void freeSourceGroups();
    int getSourceIndexForSourceGroup(int sourceGroupId);
    bool validSourceGroup(int sourceGroupId) const;
    bool unloadBufferLocked(int soundId);
    bool validateBufferIdLocked(int soundId) const;
    void testGetGain();
    void joinLoaders();

    void* device_ = nullptr;
    void* context_ = nullptr;
    bool functioning_ = false;
    bool enabled_ = false;
    bool mute_ = false;
    float preMuteGain_ = 1.0f;
    // What masterGain reports while there is no output.
    float silentGain_ = 1.0f;
    std::atomic<int> lastErrorCode_{0};
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    // The device was found lost and not yet replaced; when a replacement was last tried.
    bool outputLost_ = false;
    std::chrono::steady_clock::time_point lastReopenTry_;
    // The losses of output devices told when the engine's device was opened.
    int outputOpenedAt_ = 0;
    std::atomic<int> sourceTotal_{0};

    mutable std::recursive_mutex bufferLoadMutex_;
    std::vector<BufferInfo> buffers_;
    SourceInfo sources_[kCDSourceLimit];
    std::vector<SourceGroup> groups_;
    // The sound sources made over this engine and not yet released: told when it goes.
    std::vector<CDSoundSource*> soundSources_;

    std::mutex loadersMutex_;
    std::vector<std::thread> loaders_;
};

#endif  // AUDIO_CDSOUNDENGINE_H
