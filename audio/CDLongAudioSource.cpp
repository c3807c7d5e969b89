// CDLongAudioSource.cpp: a music channel over a streaming music player.
#include "CDLongAudioSource.h"

#include "CDAudioManager.h"
#include "CDUtilities.h"

// Keeps one streaming player per channel and passes the channel's own volume, mute and loop
// settings on to it, so that they outlast any single player. Operations such as play, pause and
// load first deliver a pending "finished" to the delegate, then act, so the operation has the last
// word over whatever the delegate did in its callback. The player may be missing after a failed
// load; the settings are still recorded then and reach the next player.
CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource() {
    if (player_) player_->setDelegate(nullptr);
}

bool CDLongAudioSource::init() {
    volume_ = 1.0f;
    mute_ = false;
    enabled_ = true;
    paused_ = false;
    systemPaused_ = false;
    numberOfLoops_ = 0;
    state_ = kCDLongSourceInit;
    return true;
}

void CDLongAudioSource::dispatchPlayerEvents() {
    if (player_) player_->dispatchEvents();
}

void CDLongAudioSource::load(const std::string& filePath) {
    // A "finished" still pending in the old player must go out now, as that player loses its
    // delegate below.
    dispatchPlayerEvents();
    if (state_ == kCDLongSourceLoaded && filePath == filePath_) {
        pause();
        // Rewinding also clears paused_, so reloading the same path leaves the channel at the
        // start, silent but not marked as paused.
        rewind();
    } else {
        // The old player goes once the new one is made: the output the players share
        // then stays open, rather than being closed and opened again at each change
        // of piece (a stall of the caller, and a new stream for the device).
        std::unique_ptr<CDMusicPlayer> previous = std::move(player_);
        if (previous) {
            previous->setDelegate(nullptr);
            previous->stop();
        }
        filePath_ = filePath;
        std::string error;
        player_ = CDMusicPlayer::create(CDUtilities::fullPathFromRelativePath(filePath), &error);
        previous.reset();
        if (player_) {
            player_->prepareToPlay();
            player_->setDelegate(this);
            if (delegate_ != nullptr) delegate_->cdAudioSourceFileDidChange(this);
        }
    }
    if (player_) {
        player_->setVolume(mute_ ? 0.0f : volume_);
        player_->setNumberOfLoops(numberOfLoops_);
    }
    // Set even when no player could be made, which is why the other methods test player_ as well
    // as the state.
    state_ = kCDLongSourceLoaded;
}

void CDLongAudioSource::play() {
    dispatchPlayerEvents();
    if (!enabled_) return;
    systemPaused_ = false;
    paused_ = false;
    if (player_) player_->play();
}

void CDLongAudioSource::pause() {
    dispatchPlayerEvents();
    paused_ = true;
    if (player_) player_->pause();
}

void CDLongAudioSource::stop() {
    dispatchPlayerEvents();
    paused_ = false;
    if (player_) player_->stop();
}

void CDLongAudioSource::resume() {
    dispatchPlayerEvents();
    paused_ = false;
    if (player_) player_->play();
}

void CDLongAudioSource::rewind() {
    dispatchPlayerEvents();
    paused_ = false;
    if (player_) player_->setCurrentTime(0.0);
}

bool CDLongAudioSource::isPlaying() {
    dispatchPlayerEvents();
    if (state_ == kCDLongSourceInit || !player_) return false;
    return player_->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    volume_ = volume;
    // While muted the value is only remembered: setting 0.5 leaves the player at 0, and
    // setMute(false) then sends it 0.5.
    if (state_ == kCDLongSourceLoaded && !mute_ && player_) player_->setVolume(volume);
}

void CDLongAudioSource::setNumberOfLoops(int loops) {
    if (player_) player_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

void CDLongAudioSource::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    if (player_) player_->setVolume(muteValue ? 0.0f : volume_);
    mute_ = muteValue;
}

void CDLongAudioSource::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    // Disabling pauses and goes back to the start; enabling again starts nothing by itself, it
    // only lets play through.
    if (!enabled_) {
        pause();
        rewind();
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(CDMusicPlayer* player, bool successfully) {
    (void)player;
    (void)successfully;
    if (delegate_ != nullptr) delegate_->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(CDMusicPlayer* player) { (void)player; }

void CDLongAudioSource::audioPlayerEndInterruption(CDMusicPlayer* player) {
    if (player == nullptr) return;
    if (backgroundMusic_) {
        // Background music restarts only if the audio manager allows it at this moment; other
        // channels restart unconditionally.
        if (CDAudioManager::sharedManager()->willPlayBackgroundMusic()) player->play();
    } else {
        player->play();
    }
}
