// CDMusicPlayer.h: plays one music file, streamed from disk, for a music channel.
// No sound-library type appears here; audio/linux/ implements it.
#ifndef AUDIO_CDMUSICPLAYER_H
#define AUDIO_CDMUSICPLAYER_H

#include <memory>
#include <string>

class CDMusicPlayer;

class CDMusicPlayerDelegate {
public:
    virtual ~CDMusicPlayerDelegate() = default;
    // The last loop ended by itself (not by stop or pause). Delivered on the thread that
    // drives the player (see dispatchEvents), never on the streaming thread.
    virtual void audioPlayerDidFinishPlaying(CDMusicPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(CDMusicPlayer* player) { (void)player; }
    virtual void audioPlayerEndInterruption(CDMusicPlayer* player) { (void)player; }
};

class CDMusicPlayer {
public:
    virtual ~CDMusicPlayer() = default;

    // Opens the file; null with a message in `error` when it cannot be opened or decoded.
    // Without an output device the player keeps time silently.
    static std::unique_ptr<CDMusicPlayer> create(const std::string& path, std::string* error);

    virtual bool prepareToPlay() = 0;
    virtual void setDelegate(CDMusicPlayerDelegate* delegate) = 0;
    // Starts or continues from the current time.
    virtual bool play() = 0;
    // Keeps the current time.
    virtual void pause() = 0;
    // Ends playback but keeps the current time, so a later play continues from there.
    virtual void stop() = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // 0 plays once, n plays n + 1 times, any negative value repeats until stopped.
    virtual void setNumberOfLoops(int loops) = 0;
    virtual int numberOfLoops() const = 0;
    virtual bool isPlaying() const = 0;

    // Delivers a pending "finished" to the delegate; called by the owner from its thread.
    virtual void dispatchEvents() = 0;
};

#endif  // AUDIO_CDMUSICPLAYER_H
