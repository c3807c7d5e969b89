// OpenALMusicPlayer.cpp: the music player, decoding a file on a streaming thread into a
// few queued buffers of one source.
//
// Music gets its own device and context, separate from the effects engine's: the effects
// volume is the engine's listener gain, and that must not scale the music. Every call of
// ours selects the music context for the calling thread only, so the engine's current
// context is never touched. Without an output device the player keeps time silently.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "CDAudioSession.h"
#include "CDConfig.h"
#include "CDMusicPlayer.h"
#include "OggVorbisCheck.h"
#include "OutputDevice.h"

namespace {

constexpr int kStreamBuffers = 4;
constexpr double kSecondsPerBuffer = 0.25;
constexpr auto kServiceInterval = std::chrono::milliseconds(20);

struct ThreadContextApi {
    PFNALCSETTHREADCONTEXTPROC set = nullptr;
    PFNALCGETTHREADCONTEXTPROC get = nullptr;
};

const ThreadContextApi& threadContextApi() {
    static const ThreadContextApi api = [] {
        ThreadContextApi a;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
            a.set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
            a.get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        }
        if (a.set == nullptr || a.get == nullptr) a = ThreadContextApi{};
        return a;
    }();
    return api;
}

// One device and context shared by all music players, open while any player uses it.
// A lost device is replaced: a player that finds its own lost takes the new one, and
// the lost one closes when its last player has left it.
class MusicOutput {
public:
    // The current output, opening one when there is none or the current one was lost;
    // null when none can be opened (after a loss, tried at most every
    // kSoundOutputRetrySeconds).
    static ALCcontext* acquire() {
        std::lock_guard<std::mutex> lock(mutex());
        State& s = state();
        if (!s.outputs.empty() && !s.outputs.back().lost) {
            Output& current = s.outputs.back();
            if (soundOutputDeviceConnected(current.device)) {
                ++current.users;
                return current.context;
            }
            current.lost = true;
            s.replacing = true;
            s.lostOpenedAt = current.openedAt;
        }
        if (threadContextApi().set == nullptr) return nullptr;
        const Clock::time_point now = Clock::now();
        // Also a device lost again just after it was opened is not opened again at once.
        if (s.replacing && now - s.lastTry < std::chrono::duration<double>(kSoundOutputRetrySeconds)) {
            return nullptr;
        }
        s.lastTry = now;
        ALCdevice* device = s.replacing ? reopenSoundOutputDevice() : openSoundOutputDevice();
        ALCcontext* context = device != nullptr ? alcCreateContext(device, nullptr) : nullptr;
        if (context == nullptr) {
            if (device != nullptr) alcCloseDevice(device);
            if (s.replacing) reportSoundOutputLost(s.lostOpenedAt, false);
            return nullptr;
        }
        if (s.replacing) reportSoundOutputLost(s.lostOpenedAt, true);
        s.replacing = false;
        s.outputs.push_back(Output{device, context, 1, false, soundOutputLossesTold()});
        return context;
    }

    static void release(ALCcontext* context) {
        std::lock_guard<std::mutex> lock(mutex());
        State& s = state();
        for (auto it = s.outputs.begin(); it != s.outputs.end(); ++it) {
            if (it->context != context) continue;
            if (--it->users > 0) return;
            alcDestroyContext(it->context);
            alcCloseDevice(it->device);
            s.outputs.erase(it);
            return;
        }
    }

    // Whether the device of `context` was lost.
    static bool lost(ALCcontext* context) {
        std::lock_guard<std::mutex> lock(mutex());
        for (Output& o : state().outputs) {
            if (o.context != context) continue;
            if (!o.lost && !soundOutputDeviceConnected(o.device)) {
                o.lost = true;
                state().replacing = true;
                state().lostOpenedAt = o.openedAt;
            }
            return o.lost;
        }
        return false;
    }

    // Whether a lost output has not been replaced yet: a player left without output by
    // it tries again.
    static bool awaitingReplacement() {
        std::lock_guard<std::mutex> lock(mutex());
        return state().replacing;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Output {
        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        int users = 0;
        bool lost = false;
        int openedAt = 0;  // the losses told when it was opened
    };
    struct State {
        // The last one is the current; those before it were lost and still have players.
        std::vector<Output> outputs;
        bool replacing = false;  // a device was lost and none has replaced it yet
        int lostOpenedAt = 0;  // of the device lost
        Clock::time_point lastTry;
    };
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static State& state() {
        static State s;
        return s;
    }
};

// Selects a context for this thread while in scope.
class ContextScope {
public:
    explicit ContextScope(ALCcontext* context) : active_(context != nullptr) {
        if (!active_) return;
        previous_ = threadContextApi().get();
        threadContextApi().set(context);
    }
    ~ContextScope() {
        if (active_) threadContextApi().set(previous_);
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    bool active_;
    ALCcontext* previous_ = nullptr;
};

class OpenALMusicPlayer final : public CDMusicPlayer, private CDAudioSessionDelegate {
public:
    OpenALMusicPlayer(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {
        format_ = info_.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        framesPerBuffer_ = std::max<sf_count_t>(1, static_cast<sf_count_t>(info_.samplerate * kSecondsPerBuffer));
        // A file shorter than a stream buffer is kept whole and looped from memory:
        // going round it through the sound-file library costs a seek and reads each
        // time, which for a file of a frame or two is for every frame played.
        if (info_.frames > 0 && info_.frames < framesPerBuffer_) keepWhole(info_.frames);
        // Made while a lost device is being replaced, the player takes the new one
        // when it comes.
        wantsOutput_ = MusicOutput::awaitingReplacement();
        attachOutput();
        CDAudioSession::sharedInstance()->addInterruptionListener(this);
        thread_ = std::thread([this] { run(); });
    }

    ~OpenALMusicPlayer() override {
        CDAudioSession::sharedInstance()->removeInterruptionListener(this);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
        MusicOutput::release(detachOutput());
        sf_close(file_);
    }

    bool prepareToPlay() override { return true; }

    void setDelegate(CDMusicPlayerDelegate* delegate) override {
        std::lock_guard<std::mutex> lock(mutex_);
        delegate_ = delegate;
    }

    bool play() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ == State::Playing) return true;
            keepOutputLocked();
            ContextScope scope(context_);
            if (state_ == State::Stopped) {
                loopsLeft_ = loops_;
                restartStreamAt(position_);
            }
            if (hasOutput_) alSourcePlay(source_);
            lastTick_ = Clock::now();
            state_ = State::Playing;
        }
        wake_.notify_all();
        return true;
    }

    void pause() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::Playing) return;
        ContextScope scope(context_);
        advanceSilentClock();
        if (hasOutput_) alSourcePause(source_);
        state_ = State::Paused;
    }

    void stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::Stopped) return;
        ContextScope scope(context_);
        advanceSilentClock();
        position_ = currentFrameLocked();
        if (hasOutput_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            queuedStarts_.clear();
            alGetError();
        }
        state_ = State::Stopped;
    }

    void setCurrentTime(double seconds) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ContextScope scope(context_);
        const double clamped = std::clamp(seconds, 0.0, duration());
        sf_count_t frame = static_cast<sf_count_t>(clamped * info_.samplerate);
        if (frame >= info_.frames) frame = 0;
        position_ = frame;
        silentPosition_ = frame;
        if (state_ != State::Stopped) {
            restartStreamAt(frame);
            if (state_ == State::Playing && hasOutput_) alSourcePlay(source_);
        }
    }

    double currentTime() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        ContextScope scope(context_);
        return static_cast<double>(currentFrameLocked()) / info_.samplerate;
    }

    double duration() const override {
        return info_.samplerate > 0 ? static_cast<double>(info_.frames) / info_.samplerate : 0.0;
    }

    void setVolume(float volume) override {
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = std::clamp(volume, 0.0f, 1.0f);
        if (!hasOutput_) return;
        ContextScope scope(context_);
        alSourcef(source_, AL_GAIN, volume_);
        alGetError();
    }

    float volume() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return volume_;
    }

    void setNumberOfLoops(int loops) override {
        std::lock_guard<std::mutex> lock(mutex_);
        loops_ = loops;
        loopsLeft_ = loops;
    }

    int numberOfLoops() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return loops_;
    }

    bool isPlaying() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_ == State::Playing;
    }

    void dispatchEvents() override {
        CDMusicPlayerDelegate* delegate = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!finishedPending_) return;
            finishedPending_ = false;
            delegate = delegate_;
        }
        if (delegate != nullptr) delegate->audioPlayerDidFinishPlaying(this, true);
    }

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Stopped, Playing, Paused };

    // Takes the current output and makes the player's source and buffers on it.
    void attachOutput() {
        context_ = MusicOutput::acquire();
        if (context_ == nullptr) return;
        ContextScope scope(context_);
        alGetError();
        alGenSources(1, &source_);
        if (alGetError() == AL_NO_ERROR) {
            alGenBuffers(kStreamBuffers, buffers_);
            if (alGetError() == AL_NO_ERROR) {
                // Music is not placed in space.
                alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
                alSourcef(source_, AL_GAIN, volume_);
                alGetError();
                hasOutput_ = true;
                wantsOutput_ = false;
            } else {
                alDeleteSources(1, &source_);
            }
        }
        if (!hasOutput_) {
            MusicOutput::release(context_);
            context_ = nullptr;
        }
    }

    // Drops the player's source and buffers; answers the context, which the caller
    // releases.
    ALCcontext* detachOutput() {
        if (!hasOutput_) return nullptr;
        {
            ContextScope scope(context_);
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
            alDeleteBuffers(kStreamBuffers, buffers_);
            alGetError();
        }
        ALCcontext* context = context_;
        context_ = nullptr;
        hasOutput_ = false;
        queuedStarts_.clear();
        return context;
    }

    // When the player's device was lost (or it was left without one by a loss), moves
    // it to the device that replaces it, going on from where it was; without one yet it
    // keeps time silently and tries again later. True when the player's context changed.
    // The context selected for the calling thread stays as it was, unless it was the
    // lost one: then none is (the caller selects the player's new one). The game's
    // thread has its own selection, the effects engine's, which must not be left to the
    // music's. Called with the lock held.
    bool keepOutputLocked() {
        if (hasOutput_) {
            if (!MusicOutput::lost(context_)) return false;
            {
                ContextScope scope(context_);
                position_ = currentFrameLocked();
            }
            silentPosition_ = position_;
            // The streaming thread holds the lost context selected; it goes below.
            if (threadContextApi().get() == context_) threadContextApi().set(nullptr);
            // The lost device is let go once the player is on the new one.
            ALCcontext* lost = detachOutput();
            wantsOutput_ = true;
            lastTick_ = Clock::now();
            lastOutputTry_ = lastTick_;
            attachOutput();
            MusicOutput::release(lost);
        } else {
            if (!wantsOutput_) return false;
            const Clock::time_point now = Clock::now();
            if (now - lastOutputTry_ < std::chrono::duration<double>(kSoundOutputRetrySeconds)) return false;
            lastOutputTry_ = now;
            advanceSilentClock();
            attachOutput();
            if (!hasOutput_) return false;
        }
        if (!hasOutput_) return true;
        ContextScope scope(context_);
        if (state_ != State::Stopped) {
            restartStreamAt(silentPosition_);
            if (state_ == State::Playing) alSourcePlay(source_);
            alGetError();
        }
        return true;
    }

    // CDAudioSessionDelegate: the system pauses a playing player for an interruption and
    // tells it when the interruption ended; whether to play again is its delegate's choice.
    void beginInterruption() override {
        CDMusicPlayerDelegate* delegate = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Playing) return;
            interruptedWhilePlaying_ = true;
            delegate = delegate_;
        }
        pause();
        if (delegate != nullptr) delegate->audioPlayerBeginInterruption(this);
    }

    void endInterruption() override {
        CDMusicPlayerDelegate* delegate = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!interruptedWhilePlaying_) return;
            interruptedWhilePlaying_ = false;
            delegate = delegate_;
        }
        if (delegate != nullptr) delegate->audioPlayerEndInterruption(this);
    }

    sf_count_t currentFrameLocked() const {
        if (!hasOutput_) return silentPosition_;
        if (state_ == State::Stopped || queuedStarts_.empty()) return position_;
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        alGetError();
        const sf_count_t frames = std::max<sf_count_t>(1, info_.frames);
        return (queuedStarts_.front() + offset) % frames;
    }

    // Drops what is queued and queues the file again from `frame`; the source is left
    // stopped (initial), ready for alSourcePlay.
    void restartStreamAt(sf_count_t frame) {
        silentPosition_ = frame;
        endOfStream_ = false;
        if (!hasOutput_) return;
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        queuedStarts_.clear();
        alGetError();
        decodeFrame_ = frame;
        sf_seek(file_, frame, SEEK_SET);
        for (ALuint buffer : buffers_) {
            if (!fillAndQueue(buffer)) break;
        }
    }

    // Decodes the next stretch of the file into `buffer` and queues it, going round to the
    // start while loops are left. False at the end of the last loop.
    bool fillAndQueue(ALuint buffer) {
        if (endOfStream_) return false;
        const sf_count_t start = decodeFrame_;
        samples_.resize(static_cast<size_t>(framesPerBuffer_ * info_.channels));
        sf_count_t filled = 0;
        sf_count_t firstPass = -1;  // where the first pass from the file's start begins in the buffer
        while (filled < framesPerBuffer_) {
            if (decodeFrame_ == 0 && firstPass < 0) firstPass = filled;
            if (decodeFrame_ == 0 && firstPass < filled) {
                filled += repeatPasses(firstPass, filled);
                if (filled == framesPerBuffer_) break;
            }
            const sf_count_t got = readFrames(samples_.data() + filled * info_.channels, framesPerBuffer_ - filled);
            if (got > 0) {
                filled += got;
                decodeFrame_ += got;
                continue;
            }
            // End of file (or a read error, which ends it too).
            // Before the length its header gave, and within a stream buffer, the file
            // was cut on disk while it played: from there on it too is looped from
            // memory.
            if (whole_.empty() && decodeFrame_ > 0 && decodeFrame_ < framesPerBuffer_ &&
                decodeFrame_ < info_.frames) {
                keepWhole(decodeFrame_);
            }
            if (loopsLeft_ == 0 || info_.frames == 0 || decodeFrame_ == 0) {
                endOfStream_ = true;
                break;
            }
            if (loopsLeft_ > 0) --loopsLeft_;
            if (whole_.empty()) sf_seek(file_, 0, SEEK_SET);
            decodeFrame_ = 0;
        }
        if (filled == 0) return false;
        alBufferData(buffer, format_, samples_.data(),
                     static_cast<ALsizei>(filled * info_.channels * static_cast<sf_count_t>(sizeof(short))),
                     info_.samplerate);
        alSourceQueueBuffers(source_, 1, &buffer);
        queuedStarts_.push_back(start);
        return alGetError() == AL_NO_ERROR;
    }

    // At the start of a pass of a file kept whole, with the passes since `firstPass` already
    // in the buffer up to `filled`: copies as many further whole passes as fit and as the
    // loops allow from those, doubling what a copy takes, so that a file of a frame or two
    // costs a few copies a buffer rather than one for every frame. Leaves decodeFrame_ at
    // the end of the last pass copied; answers the frames copied.
    sf_count_t repeatPasses(sf_count_t firstPass, sf_count_t filled) {
        if (whole_.empty()) return 0;
        const sf_count_t total = static_cast<sf_count_t>(whole_.size()) / info_.channels;
        const sf_count_t start = filled;
        while (framesPerBuffer_ - filled >= total) {
            sf_count_t passes = std::min((filled - firstPass) / total, (framesPerBuffer_ - filled) / total);
            // This pass is due; each one after it takes a loop.
            if (loopsLeft_ >= 0) passes = std::min(passes, static_cast<sf_count_t>(loopsLeft_) + 1);
            if (passes <= 0) break;
            short* out = samples_.data() + filled * info_.channels;
            std::copy_n(samples_.data() + firstPass * info_.channels, passes * total * info_.channels, out);
            filled += passes * total;
            decodeFrame_ = total;
            if (loopsLeft_ >= 0) loopsLeft_ -= static_cast<int>(passes - 1);
            if (loopsLeft_ == 0 || framesPerBuffer_ - filled < total) break;
            if (loopsLeft_ > 0) --loopsLeft_;
            decodeFrame_ = 0;
        }
        return filled - start;
    }

    // Reads the file's first `frames` frames (or as many as it has) into whole_, and
    // goes back to its start.
    void keepWhole(sf_count_t frames) {
        sf_seek(file_, 0, SEEK_SET);
        whole_.resize(static_cast<size_t>(frames * info_.channels));
        const sf_count_t got = sf_readf_short(file_, whole_.data(), frames);
        whole_.resize(static_cast<size_t>(std::max<sf_count_t>(0, got) * info_.channels));
        sf_seek(file_, 0, SEEK_SET);
    }

    // Up to `frames` frames of the file from decodeFrame_ on; 0 at its end.
    sf_count_t readFrames(short* out, sf_count_t frames) {
        if (whole_.empty()) return sf_readf_short(file_, out, frames);
        const sf_count_t total = static_cast<sf_count_t>(whole_.size()) / info_.channels;
        const sf_count_t n = std::min(frames, total - decodeFrame_);
        if (n <= 0) return 0;
        std::copy_n(whole_.data() + decodeFrame_ * info_.channels, n * info_.channels, out);
        return n;
    }

    void advanceSilentClock() {
        if (hasOutput_ || state_ != State::Playing) return;
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - lastTick_).count();
        lastTick_ = now;
        silentPosition_ += static_cast<sf_count_t>(elapsed * info_.samplerate);
        while (silentPosition_ >= info_.frames) {
            if (loopsLeft_ == 0 || info_.frames == 0) {
                finish();
                return;
            }
            if (loopsLeft_ > 0) --loopsLeft_;
            silentPosition_ -= info_.frames;
        }
    }

    void finish() {
        state_ = State::Stopped;
        position_ = 0;
        silentPosition_ = 0;
        queuedStarts_.clear();
        loopsLeft_ = loops_;
        finishedPending_ = true;
    }

    // Called on the streaming thread with the player's context selected.
    void service() {
        if (!hasOutput_) {
            advanceSilentClock();
            return;
        }
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            if (!queuedStarts_.empty()) queuedStarts_.pop_front();
            fillAndQueue(buffer);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            ALint queued = 0;
            alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) {
                alSourcePlay(source_);  // ran dry before the refill came
            } else {
                alSourcei(source_, AL_BUFFER, 0);
                finish();
                sf_seek(file_, 0, SEEK_SET);
            }
        }
        alGetError();
    }

    void run() {
        ALCcontext* selected = nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (state_ == State::Playing) {
                // The player may have moved to another device since, or now.
                if (keepOutputLocked() || selected != context_) {
                    selected = context_;
                    threadContextApi().set(selected);
                }
                service();
                wake_.wait_for(lock, kServiceInterval);
            } else {
                // Holds no context while it waits: play may move the player to
                // another device meanwhile, and the one it leaves may then go.
                if (selected != nullptr) {
                    selected = nullptr;
                    threadContextApi().set(nullptr);
                }
                wake_.wait(lock);
            }
        }
        if (selected != nullptr) threadContextApi().set(nullptr);
    }

    SNDFILE* file_;
    SF_INFO info_;
    ALenum format_ = AL_FORMAT_MONO16;
    sf_count_t framesPerBuffer_ = 1;
    ALCcontext* context_ = nullptr;
    bool hasOutput_ = false;
    // Left without output by a lost device: tries to take the new one.
    bool wantsOutput_ = false;
    Clock::time_point lastOutputTry_;
    ALuint source_ = 0;
    ALuint buffers_[kStreamBuffers] = {};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;

    State state_ = State::Stopped;
    CDMusicPlayerDelegate* delegate_ = nullptr;
    float volume_ = 1.0f;
    int loops_ = 0;
    int loopsLeft_ = 0;
    sf_count_t position_ = 0;        // where a play from stopped begins
    sf_count_t decodeFrame_ = 0;     // next frame the decoder reads
    sf_count_t silentPosition_ = 0;  // the clock of a player without output
    bool endOfStream_ = false;
    bool finishedPending_ = false;
    bool interruptedWhilePlaying_ = false;
    Clock::time_point lastTick_ = Clock::now();
    std::deque<sf_count_t> queuedStarts_;
    std::vector<short> samples_;
    std::vector<short> whole_;  // the whole file, when it is shorter than a stream buffer
};

}  // namespace

std::unique_ptr<CDMusicPlayer> CDMusicPlayer::create(const std::string& path, std::string* error) {
    // A pipe or a folder is never opened (a pipe no one writes to would block).
    if (!CDIsRegularSoundFile(path.c_str())) {
        if (error != nullptr) *error = "not found";
        return nullptr;
    }
    // The sound-file library leaks on a damaged Ogg Vorbis file, and reads
    // headers of any length whole: it sees neither.
    if (const char* problem = CDOggVorbisHeaderProblem(path.c_str())) {
        if (error != nullptr) *error = problem;
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        if (error != nullptr) *error = sf_strerror(nullptr);
        return nullptr;
    }
    if (const char* problem = CDOggVorbisLengthProblem(info.format, info.frames)) {
        sf_close(file);
        if (error != nullptr) *error = problem;
        return nullptr;
    }
    // Nothing to play: refused as an effect is, rather than a player that ends at once.
    if (info.frames == 0) {
        sf_close(file);
        if (error != nullptr) *error = "no samples";
        return nullptr;
    }
    // The stream buffers are sized from the rate: the effects' limit holds here too.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 ||
        info.samplerate > kCDMaxSampleRate || info.frames < 0) {
        sf_close(file);
        if (error != nullptr) *error = "unsupported channel count or sample rate";
        return nullptr;
    }
    return std::make_unique<OpenALMusicPlayer>(file, info);
}
