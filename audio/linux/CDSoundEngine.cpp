// CDSoundEngine.cpp: the sound engine's buffers, sources and source groups over the
// sound library.
#include "CDSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>

#include "CDNotificationCenter.h"
#include "CDPcmLoader.h"
#include "CDSoundSource.h"
#include "OutputDevice.h"
#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDouble.h"
#include "base/CCFloat.h"
#include "base/CCInteger.h"
#include "base/CCString.h"

namespace {

// The table starts with 64 slots, and loadBufferLocked grows it in steps of 16 when a sound id
// falls past its end.
constexpr int kInitialBufferTotal = 64;
constexpr int kBufferTotalIncrement = 16;

// These four are shared by every engine in the process, so a rate set through setMixerSampleRate
// also applies to engines opened later.
float g_mixerSampleRate = 44100.0f;
bool g_mixerRateSet = false;

using MixerOutputRateProc = ALvoid (*)(const ALdouble);
MixerOutputRateProc g_mixerOutputRate = nullptr;
// Tells "not looked up yet" from "looked up and absent", since the pointer is null in both cases.
bool g_mixerOutputRateLooked = false;

ALCcontext* asContext(void* p) { return static_cast<ALCcontext*>(p); }
ALCdevice* asDevice(void* p) { return static_cast<ALCdevice*>(p); }

// The state starts as AL_INITIAL because a failed query leaves the variable untouched: a bad name
// or a missing context then reads as a source that has not played.
ALint alSourceStateOf(ALuint source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// The library refuses a new buffer on a source that is playing or paused, and a
// play would then resume the paused sound in place of the new one.
void stopToChangeBuffer(ALuint source) {
    const ALint state = alSourceStateOf(source);
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(source);
}

// What a caller set on a source it holds, carried from a lost device to the next.
struct HeldSourceSettings {
    // The values here are the library's own defaults for a new source, so a record that was not
    // read from a source changes nothing when applied.
    ALfloat pitch = 1.0f;
    ALfloat gain = 1.0f;
    ALfloat position[3] = {0.0f, 0.0f, 0.0f};
    ALint looping = AL_FALSE;
    // Whether its sound was on it: unloading a sound takes it off the sources holding it.
    bool attached = false;

    // Reads through the current context, so it must run while the lost device's context is still
    // current. It leaves attached alone, which reopenOutput fills in from its own table.
    static HeldSourceSettings of(ALuint source) {
        HeldSourceSettings s;
        alGetSourcef(source, AL_PITCH, &s.pitch);
        alGetSourcef(source, AL_GAIN, &s.gain);
        alGetSourcefv(source, AL_POSITION, s.position);
        alGetSourcei(source, AL_LOOPING, &s.looping);
        return s;
    }
    void applyTo(ALuint source) const {
        alSourcef(source, AL_PITCH, pitch);
        alSourcef(source, AL_GAIN, gain);
        alSourcefv(source, AL_POSITION, position);
        alSourcei(source, AL_LOOPING, looping);
    }
};

}  // namespace

CDSoundEngine::CDSoundEngine() = default;

CDSoundEngine* CDSoundEngine::create() {
    auto* engine = new CDSoundEngine();
    return autoreleasedOrDeleted(engine, engine->init());
}

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    g_mixerSampleRate = sampleRate;
    g_mixerRateSet = true;
}

// Succeeds even when no output could be opened: the engine then exists with functioning_ false and
// its playing calls turn into refusals, so callers need no separate path for a machine without
// sound.
bool CDSoundEngine::init() {
    asynchLoadProgress_.store(0.0f);
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        buffers_.assign(kInitialBufferTotal, BufferInfo{});
    }
    if (!openAL()) {
        functioning_ = false;
        return true;
    }
    // Until a caller defines groups, one group with id 0 holds all the generated sources.
    const int total = sourceTotal_.load();
    setUpSourceGroups(&total, 1);
    functioning_ = true;
    preMuteGain_ = masterGain();
    mute_ = false;
    enabled_ = true;
    testGetGain();
    return true;
}

// Opens the device and context, then fills the buffer table and the source pool. The table must
// already have its size, because names are made for the slots it holds. On failure context_ stays
// null, which other methods test.
bool CDSoundEngine::openAL() {
    context_ = nullptr;
    if (!g_mixerRateSet) g_mixerSampleRate = 44100.0f;
    prepareSoundOutput();
    if (!g_mixerOutputRateLooked) {
        g_mixerOutputRate = reinterpret_cast<MixerOutputRateProc>(
            alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
        g_mixerOutputRateLooked = true;
    }
    // Asked for before the device is opened, so that the device can start at that rate. Without
    // the extension the pointer is null and the rate goes unused here.
    if (g_mixerOutputRate != nullptr) g_mixerOutputRate(static_cast<ALdouble>(g_mixerSampleRate));

    ALCdevice* device = openSoundOutputDevice();
    if (device == nullptr) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        // A device without a context plays nothing: treat it as no device at all.
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    outputOpenedAt_ = soundOutputLossesTold();
    // Must come before the generate calls, because the library creates names in whichever context
    // is current.
    alcMakeContextCurrent(context);
    generateBuffers(0, static_cast<int>(buffers_.size()) - 1);
    generateSources();
    // Clears the error left by a refused source, the usual end of generateSources, so that the
    // next call checked is not blamed for it.
    alGetError();
    return true;
}

// A lost device plays nothing, and the library cannot move what it held to another:
// the default device is opened anew and the engine's sources and buffers made again
// on it, the buffers of files loaded again from them. Called with the buffer lock held.
void CDSoundEngine::keepOutput() {
    // Only while the engine's own context is current: an interrupted session (no
    // context) gets it back from the audio manager, not from here.
    if (!functioning_ || context_ == nullptr || alcGetCurrentContext() != asContext(context_)) return;
    const auto now = std::chrono::steady_clock::now();
    // Once a loss is seen it stays noted until a reopening succeeds, so later calls skip the
    // connection test and go straight to the timed retry.
    if (!outputLost_) {
        if (soundOutputDeviceConnected(asDevice(device_))) return;
        outputLost_ = true;
    }
    // Also a device lost again just after it was opened is not opened again at once.
    if (now - lastReopenTry_ < std::chrono::duration<double>(kSoundOutputRetrySeconds)) return;
    // Stored before the attempt, so a failed reopening also waits out the full interval and a
    // burst of effects does not open the device over and over.
    lastReopenTry_ = now;
    const bool reopened = reopenOutput();
    reportSoundOutputLost(outputOpenedAt_, reopened);
    if (!reopened) return;
    outputLost_ = false;
    outputOpenedAt_ = soundOutputLossesTold();
}

bool CDSoundEngine::outputLostWithOwnContext() const {
    return outputLost_ && context_ != nullptr && alcGetCurrentContext() == asContext(context_);
}

// Swaps the lost device for a new one in a fixed order: open the new, read the settings off the
// old, delete the old, make names on the new, reload files, then reattach held sound sources. A
// failure to open returns before the old state is touched, so the call can be repeated later.
bool CDSoundEngine::reopenOutput() {
    ALCdevice* device = reopenSoundOutputDevice();
    if (device == nullptr) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        alcCloseDevice(device);
        return false;
    }
    // What the lost device held goes with it, but for what callers set on the sources
    // they hold (a muted one has its gain at 0 there).
    const int oldTotal = sourceTotal_.load();
    // Runs parallel to soundSources_: entry n belongs to sound source n. A source with an index
    // outside the pool still gets a default entry, or the later entries would shift onto the wrong
    // sources.
    std::vector<HeldSourceSettings> held;
    for (CDSoundSource* source : soundSources_) {
        const int index = source->sourceIndex();
        held.push_back(index >= 0 && index < oldTotal ? HeldSourceSettings::of(sources_[index].alSource)
                                                      : HeldSourceSettings{});
        if (index >= 0 && index < oldTotal) held.back().attached = sources_[index].attachedBuffer != 0;
    }
    // The old context is still current here. After the switch the same numbers could name objects
    // of the new context, and these deletes would hit those instead. Buffers come after sources,
    // since the library refuses to delete a buffer still attached to one.
    for (int i = 0; i < oldTotal; ++i) {
        alSourcei(sources_[i].alSource, AL_BUFFER, 0);
        alDeleteSources(1, &sources_[i].alSource);
        sources_[i].attachedBuffer = 0;
    }
    for (BufferInfo& b : buffers_) {
        if (b.alBuffer != 0) alDeleteBuffers(1, &b.alBuffer);
        b.alBuffer = 0;
    }
    alGetError();
    // The new context becomes current first, because a context must not be current when it is
    // destroyed, and a device can be closed only once its contexts are gone.
    alcMakeContextCurrent(context);
    alcDestroyContext(asContext(context_));
    alcCloseDevice(asDevice(device_));
    device_ = device;
    context_ = context;

    // generateBuffers clears the path and state of each slot, so this copy is the record of what
    // was loaded and from where.
    std::vector<BufferInfo> previous = buffers_;
    generateBuffers(0, static_cast<int>(buffers_.size()) - 1);
    generateSources();
    const int total = sourceTotal_.load();
    if (total < oldTotal) {
        // Fewer sources on this device: the groups shrink to them.
        std::vector<int> sizes;
        for (const SourceGroup& g : groups_) sizes.push_back(g.memberCount);
        std::vector<SourceGroup> kept = groups_;
        // Rebuilding hands out members afresh with their lock bits clear. The loop over held sound
        // sources below sets those locks again. With sizes 8 and 24 and 20 sources left, the
        // groups become 8 and 12.
        setUpSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
        for (size_t g = 0; g < groups_.size(); ++g) {
            groups_[g].silenced = kept[g].silenced;
            groups_[g].nonInterruptible = kept[g].nonInterruptible;
        }
    }
    // A new context has a listener at full gain, so the engine's gain or its mute has to be put
    // back.
    alListenerf(AL_GAIN, mute_ ? 0.0f : silentGain_);
    alGetError();

    for (size_t i = 0; i < previous.size(); ++i) {
        const BufferInfo& was = previous[i];
        // Sounds given as raw data have an empty path and cannot be read again, so their slots
        // stay empty.
        if (was.state != kCDBufferLoaded || was.filePath.empty()) continue;
        int size = 0;
        int format = 0;
        int rate = 0;
        void* data = CDLoadPcmForOpenAL(was.filePath.c_str(), &size, &format, &rate);
        // A file that no longer loads gives null data, which marks the slot as failed, and the
        // loop below then reports the sound as lost to its holder.
        loadBufferLocked(static_cast<int>(i), data, format, size, rate, was.filePath);
        std::free(data);
    }

    // The sound sources callers hold keep their place in the pool, on its new source,
    // with their settings and their sound; one whose sound did not come back (its
    // samples were given as data) cannot play until it is given one again.
    std::vector<CDSoundSource*> kept;
    for (size_t n = 0; n < soundSources_.size(); ++n) {
        CDSoundSource* source = soundSources_[n];
        const int index = source->sourceIndex();
        // The pool has shrunk below this source's place. The holder is cut off from the engine and
        // left out of the kept list, so the engine does not reach it again.
        if (index < 0 || index >= total) {
            source->engineGone();
            continue;
        }
        kept.push_back(source);
        const ALuint alSource = sources_[index].alSource;
        source->setSourceIdFromEngine(alSource);
        _lockSource(index, true);
        // Applied before the sound is attached and regardless of whether it comes back, so the
        // pitch, gain, position and looping survive even for a source that has to be given a new
        // sound.
        held[n].applyTo(alSource);
        alGetError();
        const int soundId = source->soundId();
        if (soundId < 0 || soundId >= static_cast<int>(previous.size())) continue;
        // A sound lost at an earlier loss and not given again stays lost: its buffer,
        // empty since, had nothing to lose this time. A sound unloaded stays off the
        // source: the id may hold another file's samples by now.
        if (source->soundLost() || !held[n].attached) continue;
        const bool wasLoaded = previous[static_cast<size_t>(soundId)].state == kCDBufferLoaded;
        const bool lostSound = wasLoaded && !validateBufferIdLocked(soundId);
        if (lostSound) {
            source->soundLostFromEngine();
        } else {
            // Also taken when the slot was already empty before the loss: the source gets the new
            // empty buffer in place of the old one, and nothing counts as lost.
            _soundSourceAttachToBuffer(source, soundId);
        }
    }
    soundSources_.swap(kept);
    return true;
}

// Both ends are included, so an end below the start does nothing. The names are made one at a time
// so that a failure marks one slot as failed and not the whole range. A failed slot can recover:
// the next load passes through unloadBufferLocked, which asks for a fresh name.
void CDSoundEngine::generateBuffers(int start, int end) {
    alGetError();
    for (int i = start; i <= end; ++i) {
        BufferInfo& b = buffers_[static_cast<size_t>(i)];
        ALuint name = 0;
        alGenBuffers(1, &name);
        b.alBuffer = name;
        b.pendingData = nullptr;
        b.filePath.clear();
        b.state = alGetError() == AL_NO_ERROR ? kCDBufferEmpty : kCDBufferFailed;
    }
}

// Finds out how many sources the device allows by asking for one after another until the library
// refuses or kCDSourceLimit is reached. The usable ones therefore fill indices 0 to total - 1
// without gaps, which the loops over sourceTotal_ depend on.
void CDSoundEngine::generateSources() {
    alGetError();
    int total = 0;
    while (total < kCDSourceLimit) {
        SourceInfo& s = sources_[total];
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR) {
            s.usable = false;
            break;
        }
        s.alSource = name;
        alSourcei(name, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &name);
            alGetError();
            s.alSource = 0;
            break;
        }
        s.usable = true;
        s.attachedBuffer = 0;
        ++total;
    }
    for (int i = total; i < kCDSourceLimit; ++i) sources_[i].usable = false;
    sourceTotal_.store(total);
}

// Checks whether a gain reads back as written. Writing 0 first makes sure that the 0.7 read is not
// left over from before. Source 0 keeps the 0.7, which does no harm because playSound and
// soundSourceForSound set their own gain.
void CDSoundEngine::testGetGain() {
    if (sourceTotal_.load() == 0) {
        getGainWorks_ = false;
        return;
    }
    const ALuint source = sources_[0].alSource;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat got = 0.0f;
    alGetSourcef(source, AL_GAIN, &got);
    getGainWorks_ = got == 0.7f;
    alGetError();
}

// The library's calls go to whichever context is current. An engine kept after the
// next one was made (a fader holds it past the end of the audio engine) must not
// reach that one's listener or its sources, which carry the same names as its own.
// No context at all (an interrupted session) is no other engine's: calls then fail,
// as the interruption handling expects.
bool CDSoundEngine::anotherContextIsCurrent() const {
    ALCcontext* current = alcGetCurrentContext();
    return current != nullptr && current != asContext(context_);
}

CDSoundEngine::~CDSoundEngine() {
    // A sound source the caller still holds must not reach this engine, nor its source.
    for (CDSoundSource* source : soundSources_) source->engineGone();
    soundSources_.clear();
    // Background loads must end before the buffers go. bufferLoadMutex_ is not held yet at this
    // point, since a loader waiting for it could then not finish and the join would hang.
    joinLoaders();
    stopAllSounds();
    freeSourceGroups();
    if (context_ != nullptr) {
        // The engine's calls act on the current context: ours for the teardown, and
        // afterwards the one that was current before, when it was another engine's.
        ALCcontext* previous = alcGetCurrentContext();
        if (previous != asContext(context_)) alcMakeContextCurrent(asContext(context_));
        const int total = sourceTotal_.load();
        for (int i = 0; i < total; ++i) {
            // Detaching first frees the buffers from their sources, as a buffer still in use
            // cannot be deleted below.
            alSourcei(sources_[i].alSource, AL_BUFFER, 0);
            alDeleteSources(1, &sources_[i].alSource);
            lastErrorCode_.store(alGetError());
        }
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        for (BufferInfo& b : buffers_) {
            if (b.alBuffer != 0) alDeleteBuffers(1, &b.alBuffer);
        }
        alGetError();
        // Takes our context off before it is destroyed. When another engine's context was current
        // on entry that one is put back, otherwise none is left current.
        alcMakeContextCurrent(previous != asContext(context_) ? previous : nullptr);
        alcDestroyContext(asContext(context_));
        alcCloseDevice(asDevice(device_));
        context_ = nullptr;
        device_ = nullptr;
    }
    sourceTotal_.store(0);
}

void CDSoundEngine::joinLoaders() {
    std::vector<std::thread> loaders;
    {
        std::lock_guard<std::mutex> lock(loadersMutex_);
        // The threads are moved out under the lock and joined outside it, so a thread that needs
        // loadersMutex_ to finish is not blocked by the wait for it.
        loaders.swap(loaders_);
    }
    for (std::thread& t : loaders) t.join();
}

void CDSoundEngine::setOutputConnectedProbe(OutputConnectedProbe probe) { setSoundOutputConnectedProbe(probe); }

bool CDSoundEngine::hasCurrentContext() { return alcGetCurrentContext() != nullptr; }

void CDSoundEngine::clearCurrentContext() {
    alcMakeContextCurrent(nullptr);
    alGetError();
}

void CDSoundEngine::makeContextCurrent() {
    // Without this test an engine with no output would pass null and thereby clear the context of
    // whichever engine is current.
    if (context_ != nullptr) alcMakeContextCurrent(asContext(context_));
    alGetError();
}

int CDSoundEngine::bufferTotal() const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return static_cast<int>(buffers_.size());
}

// Source groups

bool CDSoundEngine::setUpSourceGroups(const int* definitions, int total) {
    groups_.clear();
    if (definitions == nullptr || total <= 0) return false;
    const int available = sourceTotal_.load();
    int runningStart = 0;
    groups_.resize(static_cast<size_t>(total));
    for (int g = 0; g < total; ++g) {
        SourceGroup& group = groups_[static_cast<size_t>(g)];
        // A definition past the generated sources would hand out sources that do not exist.
        const int size = std::clamp(definitions[g], 0, available - runningStart);
        group.memberCount = size;
        group.members.resize(static_cast<size_t>(size));
        // A member holds the source index shifted left by one, with the lowest bit as its lock.
        // Source 5 is stored as 10 when free and as 11 when locked, so readers must shift right by
        // one to get the index.
        for (int j = 0; j < size; ++j) group.members[static_cast<size_t>(j)] = (runningStart + j) << 1;
        runningStart += size;
    }
    return true;
}

void CDSoundEngine::freeSourceGroups() { groups_.clear(); }

bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total) {
    if (!groups_.empty()) {
        // Stopped while the old groups still stand, so that no sound plays on in a source that now
        // belongs to a different group.
        stopAllSounds();
        freeSourceGroups();
    }
    return setUpSourceGroups(sourceGroupDefinitions, total);
}

bool CDSoundEngine::defineSourceGroups(CCArray* sourceGroupDefinitions) {
    std::vector<int> sizes;
    if (sourceGroupDefinitions != nullptr) {
        for (unsigned int i = 0; i < sourceGroupDefinitions->count(); ++i) {
            CCObject* o = sourceGroupDefinitions->objectAtIndex(i);
            int value = 0;
            if (auto* n = dynamic_cast<CCInteger*>(o)) {
                value = n->getValue();
            } else if (auto* f = dynamic_cast<CCFloat*>(o)) {
                // The clamp comes before the cast because converting a float beyond the range of
                // int is undefined. A value of 2.9 becomes 2, and 1e12 becomes 1000000, which
                // setUpSourceGroups then cuts to the sources available.
                value = static_cast<int>(std::clamp(f->getValue(), -1.0f, 1.0e6f));
            } else if (auto* d = dynamic_cast<CCDouble*>(o)) {
                value = static_cast<int>(std::clamp(d->getValue(), -1.0, 1.0e6));
            } else if (auto* b = dynamic_cast<CCBool*>(o)) {
                value = b->getValue() ? 1 : 0;
            } else if (auto* s = dynamic_cast<CCString*>(o)) {
                value = s->intValue();
            }
            // An element of another type is added as 0 and not skipped, so that the array position
            // and the group id stay the same.
            sizes.push_back(value);
        }
    }
    return defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

bool CDSoundEngine::validSourceGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(groups_.size());
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (validSourceGroup(sourceGroupId)) groups_[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validSourceGroup(sourceGroupId)) return;
    // By the flag it sets, true silences the group: its running sounds stop and playSound answers
    // kCDSoundMuted for it. Passing false lets it play again, without restarting what was stopped.
    groups_[static_cast<size_t>(sourceGroupId)].silenced = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return validSourceGroup(sourceGroupId) && groups_[static_cast<size_t>(sourceGroupId)].silenced;
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || !validSourceGroup(sourceGroupId) || anotherContextIsCurrent()) return;
    // The shift drops the lock bit, so sources held by sound sources are stopped along with the
    // effects.
    for (int member : groups_[static_cast<size_t>(sourceGroupId)].members) {
        alSourceStop(sources_[member >> 1].alSource);
    }
    alGetError();
}

// Searches the group as a ring from searchStart and passes over locked members. An interruptible
// group gives the next unlocked source even if it is playing, so a new effect cuts off one in
// turn. A non-interruptible group also passes over playing sources and may come back with
// kCDNoSource.
int CDSoundEngine::getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!validSourceGroup(sourceGroupId)) return static_cast<int>(kCDNoSource);
    SourceGroup& g = groups_[static_cast<size_t>(sourceGroupId)];
    if (g.memberCount == 0 || g.members.empty()) return static_cast<int>(kCDNoSource);
    int taken = -1;
    g.searchCursor = g.searchStart;
    do {
        const int member = g.members[static_cast<size_t>(g.searchCursor)];
        if ((member & 1) == 0) {
            const int index = member >> 1;
            if (!g.nonInterruptible || alSourceStateOf(sources_[index].alSource) != AL_PLAYING) {
                taken = index;
                // The next search begins after the source just taken, which spreads sounds over
                // the group. With 3 members and a start at 2, the order tried is 2, 0, 1. Taking
                // member 2 gives a start of 3, which is wrapped to 0 after the loop.
                g.searchStart = g.searchCursor + 1;
                break;
            }
        }
        if (++g.searchCursor >= g.memberCount) g.searchCursor = 0;
    } while (g.searchCursor != g.searchStart);
    if (g.searchStart >= g.memberCount) g.searchStart = 0;
    return taken >= 0 ? taken : static_cast<int>(kCDNoSource);
}

// Finds the member by its index without the lock bit, so it works from either state, and locking
// twice is harmless. An index found in no group changes nothing.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& g : groups_) {
        for (int& member : g.members) {
            if ((member >> 1) == sourceIndex) {
                member = lock ? (member | 1) : (member & ~1);
                return;
            }
        }
    }
}

// Playing

std::uint32_t CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    // The lock has to be recursive: keepOutput can lead to _soundSourceAttachToBuffer, which takes
    // it again on the same thread.
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    if (enabled_) keepOutput();
    // Tested after keepOutput, because a reopening can leave a slot empty that was loaded a moment
    // ago. An unknown group id passes here and ends below as kCDNoSource.
    if (!enabled_ || !functioning_ || anotherContextIsCurrent() || !validateBufferIdLocked(soundId) ||
        (validSourceGroup(sourceGroupId) && groups_[static_cast<size_t>(sourceGroupId)].silenced)) {
        return kCDSoundMuted;
    }
    // A lost device with none yet in its place plays nothing, as no device at all.
    if (outputLostWithOwnContext()) return kCDSoundMuted;
    const int index = getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(kCDNoSource)) return kCDNoSource;

    SourceInfo& s = sources_[index];
    const ALuint buffer = buffers_[static_cast<size_t>(soundId)].alBuffer;
    alGetError();
    stopToChangeBuffer(s.alSource);
    alSourcei(s.alSource, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(s.alSource, AL_PITCH, pitch);
    alSourcei(s.alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(s.alSource, AL_GAIN, gain);
    const ALfloat position[3] = {pan, 0.0f, 0.0f};
    alSourcefv(s.alSource, AL_POSITION, position);
    // Drops errors from the settings above, so a refused pitch, for example, does not make a sound
    // count as failed that does start.
    alGetError();
    alSourcePlay(s.alSource);
    const ALenum error = alGetError();
    lastErrorCode_.store(error);
    if (error == AL_NO_ERROR) {
        // Remembered so that unloadBufferLocked can find the sources using a buffer and take it
        // off them.
        s.attachedBuffer = buffer;
        return s.alSource;
    }
    // Callers get the same kCDNoSource whatever went wrong, while the notification goes out just
    // when there is no current context, so that a listener can restore one.
    if (alcGetCurrentContext() == nullptr) {
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext);
    }
    return kCDNoSource;
}

// Takes the library's source name, as returned by playSound, and not an index into the pool. That
// source may since have been given to a newer sound, which would then be the one stopped.
void CDSoundEngine::stopSound(std::uint32_t sourceId) {
    if (!functioning_ || anotherContextIsCurrent()) return;
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::pauseSound(std::uint32_t sourceId) {
    if (!functioning_ || anotherContextIsCurrent()) return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(std::uint32_t sourceId) {
    if (!functioning_ || anotherContextIsCurrent()) return;
    // The paused test matters because a play call would start a stopped source again and throw a
    // playing one back to its beginning.
    if (alSourceStateOf(sourceId) == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

int CDSoundEngine::sourceState(std::uint32_t sourceId) const {
    if (!functioning_ || anotherContextIsCurrent()) return kCDSourceStateInitial;
    const ALint state = alSourceStateOf(sourceId);
    alGetError();
    return state;
}

void CDSoundEngine::stopAllSounds() {
    if (anotherContextIsCurrent()) return;
    const int total = sourceTotal_.load();
    for (int i = 0; i < total; ++i) alSourceStop(sources_[i].alSource);
    alGetError();
}

void CDSoundEngine::pauseAllSounds() {
    const int total = sourceTotal_.load();
    for (int i = 0; i < total; ++i) pauseSound(sources_[i].alSource);
}

void CDSoundEngine::resumeAllSounds() {
    const int total = sourceTotal_.load();
    for (int i = 0; i < total; ++i) resumeSound(sources_[i].alSource);
}

// Gain, mute, enable

float CDSoundEngine::masterGain() const {
    if (mute_) return preMuteGain_;
    if (!functioning_ || alcGetCurrentContext() != asContext(context_)) return silentGain_;
    ALfloat gain = 1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    // Below 0 is silence: the library would refuse it and keep the gain it had.
    if (gain < 0.0f) gain = 0.0f;
    if (mute_) {
        preMuteGain_ = gain;
        return;
    }
    // Stored before the context test, so a gain set while the library cannot be reached is still
    // known to masterGain and can be applied by reopenOutput.
    silentGain_ = gain;
    if (!functioning_ || anotherContextIsCurrent()) return;
    alListenerf(AL_GAIN, gain);
    alGetError();
}

void CDSoundEngine::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    if (muteValue) {
        // Read before mute_ is set, since masterGain answers with preMuteGain_ itself once muted.
        // Muting at 0.8 puts the listener at 0 and keeps 0.8; setting 0.5 meanwhile changes just
        // the stored value, and unmuting then gives 0.5.
        preMuteGain_ = masterGain();
        mute_ = true;
        if (functioning_ && !anotherContextIsCurrent()) alListenerf(AL_GAIN, 0.0f);
    } else {
        mute_ = false;
        silentGain_ = preMuteGain_;
        if (functioning_ && !anotherContextIsCurrent()) alListenerf(AL_GAIN, preMuteGain_);
    }
    alGetError();
}

void CDSoundEngine::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    // Enabling again does not bring back the sounds stopped here.
    if (!enabled_) stopAllSounds();
}

// Buffers

bool CDSoundEngine::validateBufferIdLocked(int soundId) const {
    return soundId >= 0 && soundId < static_cast<int>(buffers_.size()) &&
           buffers_[static_cast<size_t>(soundId)].state == kCDBufferLoaded;
}

bool CDSoundEngine::validateBufferId(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return validateBufferIdLocked(soundId);
}

int CDSoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return validateBufferIdLocked(soundId) ? buffers_[static_cast<size_t>(soundId)].byteSize : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return validateBufferIdLocked(soundId) ? buffers_[static_cast<size_t>(soundId)].sampleRate : -1;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    if (!validateBufferIdLocked(soundId)) return -1.0f;
    const BufferInfo& b = buffers_[static_cast<size_t>(soundId)];
    // The factor is one divided by the bytes in a frame. For 16-bit stereo at 44100 Hz, 176400
    // bytes give 4.0 times 0.25, one second. An unlisted format keeps the factor 0 and so a
    // duration of 0.
    float factor = 0.0f;
    switch (b.format) {
        case kCDFormatMono8: factor = 1.0f; break;
        case kCDFormatMono16:
        case kCDFormatStereo8: factor = 0.5f; break;
        case kCDFormatStereo16: factor = 0.25f; break;
        default: break;
    }
    if (b.sampleRate <= 0) return 0.0f;
    return static_cast<float>(b.byteSize) / static_cast<float>(b.sampleRate) * factor;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    // The empty path marks samples that cannot be fetched again, so this sound does not survive
    // the loss of its output device.
    return loadBufferLocked(soundId, soundData, format, size, freq, std::string());
}

// The caller must hold bufferLoadMutex_. It grows the table if needed, frees what the slot held,
// and hands the samples to the library, which copies them, so the caller may free its data
// afterwards.
bool CDSoundEngine::loadBufferLocked(int soundId, const void* soundData, int format, int size, int freq,
                                     const std::string& filePath) {
    if (!functioning_ || anotherContextIsCurrent() || soundId < 0 || soundId >= kMaxSoundId) return false;
    if (soundId >= static_cast<int>(buffers_.size())) {
        const int oldTotal = static_cast<int>(buffers_.size());
        // Rounds up to whole steps past the old end. With 64 slots, id 70 gives 6 / 16 + 1 = 1
        // step and 80 slots, and id 100 gives 36 / 16 + 1 = 3 steps and 112 slots.
        const int grow = ((soundId - oldTotal) / kBufferTotalIncrement + 1) * kBufferTotalIncrement;
        try {
            buffers_.resize(static_cast<size_t>(oldTotal + grow));
        } catch (const std::bad_alloc&) {
            return false;
        }
        generateBuffers(oldTotal, oldTotal + grow - 1);
    }
    BufferInfo& b = buffers_[static_cast<size_t>(soundId)];
    if (soundData == nullptr) {
        b.state = kCDBufferFailed;
        return false;
    }
    // The library refuses new samples for a buffer attached to a source, so the old sound is taken
    // off its sources first. A failed slot goes this way too and gets a new name.
    if (b.state != kCDBufferEmpty && !unloadBufferLocked(soundId)) return false;
    alGetError();
    alBufferData(buffers_[static_cast<size_t>(soundId)].alBuffer, format, soundData, size, freq);
    const ALenum error = alGetError();
    lastErrorCode_.store(error);
    BufferInfo& loaded = buffers_[static_cast<size_t>(soundId)];
    if (error != AL_NO_ERROR) {
        loaded.state = kCDBufferFailed;
        return false;
    }
    loaded.format = format;
    loaded.byteSize = size;
    loaded.sampleRate = freq;
    loaded.filePath = filePath;
    loaded.state = kCDBufferLoaded;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return unloadBufferLocked(soundId);
}

bool CDSoundEngine::unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()) || anotherContextIsCurrent()) return false;
    BufferInfo& b = buffers_[static_cast<size_t>(soundId)];
    const int total = sourceTotal_.load();
    for (int i = 0; i < total; ++i) {
        SourceInfo& s = sources_[i];
        // The test for 0 is needed because idle sources also carry 0, and a slot without a name
        // would otherwise match them.
        if (s.attachedBuffer != b.alBuffer || b.alBuffer == 0) continue;
        alSourceStop(s.alSource);
        lastErrorCode_.store(alGetError());
        alSourcei(s.alSource, AL_BUFFER, 0);
        const ALenum error = alGetError();
        lastErrorCode_.store(error);
        if (error == AL_NO_ERROR) s.attachedBuffer = 0;
    }
    alGetError();
    alDeleteBuffers(1, &b.alBuffer);
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        // The slot gets a fresh name at once, so an empty slot is ready for alBufferData. The name
        // may differ from the old one, so it must be read from the table and not kept elsewhere.
        alGenBuffers(1, &b.alBuffer);
        error = alGetError();
    }
    lastErrorCode_.store(error);
    b.pendingData = nullptr;
    b.filePath.clear();
    b.state = error == AL_NO_ERROR ? kCDBufferEmpty : kCDBufferFailed;
    return error == AL_NO_ERROR;
}

// Sound sources

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        keepOutput();
    }
    if (!functioning_ || anotherContextIsCurrent()) return nullptr;
    const int index = getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(kCDNoSource)) return nullptr;
    auto* source = new CDSoundSource();
    source->init(sources_[index].alSource, index, this);
    _lockSource(index, true);
    if (!_soundSourceAttachToBuffer(source, soundId)) {
        source->release();  // unlocks the source
        return nullptr;
    }
    // A pooled source still carries the pitch, pan, gain and looping of the effect it last played,
    // so they are put back to plain values.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

// Accepts a slot that is not loaded, as long as the id lies within the table: the source then
// holds an empty buffer. The sound id is recorded just on success, so after a refusal the sound
// source keeps its former id.
bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    if (soundSource == nullptr) return false;
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()) || anotherContextIsCurrent()) return false;
    const int index = soundSource->sourceIndex();
    if (index < 0 || index >= sourceTotal_.load()) return false;
    SourceInfo& s = sources_[index];
    stopToChangeBuffer(s.alSource);
    alGetError();
    const ALuint buffer = buffers_[static_cast<size_t>(soundId)].alBuffer;
    alSourcei(s.alSource, AL_BUFFER, static_cast<ALint>(buffer));
    const ALenum error = alGetError();
    lastErrorCode_.store(error);
    if (error != AL_NO_ERROR) return false;
    s.attachedBuffer = buffer;
    soundSource->setSoundIdFromEngine(soundId);
    return true;
}

void CDSoundEngine::_soundSourceAdded(CDSoundSource* soundSource) {
    // The list holds plain pointers without retaining them, so a sound source must take itself off
    // through _soundSourcePreRelease before it dies.
    if (soundSource != nullptr) soundSources_.push_back(soundSource);
}

bool CDSoundEngine::_soundSourceKeepOutput() {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    keepOutput();
    // True does not promise that the caller's source still exists: the reopening may have moved it
    // or let it go, so the sound source has to look at its own state again afterwards.
    return !outputLostWithOwnContext();
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    if (soundSource == nullptr) return;
    soundSources_.erase(std::remove(soundSources_.begin(), soundSources_.end(), soundSource), soundSources_.end());
    // Clears the lock bit, which makes the source available to effects again. Its sound is not
    // stopped here and can run on until the source is reused.
    _lockSource(soundSource->sourceIndex(), false);
}
