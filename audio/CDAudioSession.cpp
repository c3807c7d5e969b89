// CDAudioSession.cpp: the application's audio session.
#include "CDAudioSession.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Keeps the state of one process-wide audio session in memory and passes interruptions on.
// Requests succeed unless a failure was set up beforehand with setCategoryChangesFail or
// failNextActivations. An interruption goes to the delegate first and then to the listeners; the
// session owns none of them, so each must be unregistered before it is destroyed. The end of an
// interruption does not activate the session by itself: that takes a call of setActive(true),
// which the audio manager makes as delegate.
const char* const kCDSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const kCDSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const kCDSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const kCDSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

namespace {
void realSleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
}  // namespace

CDAudioSession::CDAudioSession() { reset(); }

CDAudioSession* CDAudioSession::sharedInstance() {
    static CDAudioSession* session = new CDAudioSession();
    return session;
}

void CDAudioSession::reset() {
    delegate_ = nullptr;
    category_ = kCDSessionCategorySoloAmbient;
    route_ = "Speaker";
    active_ = false;
    otherAudioPlaying_ = false;
    categoryFails_ = false;
    interrupted_ = false;
    failingActivations_ = 0;
    activationAttempts_ = 0;
    sleep_ = realSleep;
}

void CDAudioSession::setDelegate(CDAudioSessionDelegate* delegate) { delegate_ = delegate; }

CDAudioSessionDelegate* CDAudioSession::delegate() const { return delegate_; }

bool CDAudioSession::setCategory(const std::string& category) {
    if (categoryFails_) return false;
    category_ = category;
    return true;
}

// After failNextActivations(2), two activations return false and leave active_ as it was, and the
// third succeeds. Deactivating always succeeds and uses up none of the failures.
bool CDAudioSession::setActive(bool active) {
    if (active) {
        ++activationAttempts_;
        if (failingActivations_ > 0) {
            --failingActivations_;
            return false;
        }
    }
    active_ = active;
    return true;
}

void CDAudioSession::beginInterruption() {
    interrupted_ = true;
    active_ = false;
    if (delegate_ != nullptr) delegate_->beginInterruption();
    const std::vector<CDAudioSessionDelegate*> listeners = listeners_;
    for (CDAudioSessionDelegate* l : listeners) l->beginInterruption();
}

void CDAudioSession::endInterruption() {
    interrupted_ = false;
    // Going first lets the manager reactivate the session and restore the sound context before the
    // listeners' callbacks run.
    if (delegate_ != nullptr) delegate_->endInterruption();
    const std::vector<CDAudioSessionDelegate*> listeners = listeners_;
    for (CDAudioSessionDelegate* l : listeners) {
        // A listener removed by an earlier one is gone.
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->endInterruption();
    }
}

void CDAudioSession::addInterruptionListener(CDAudioSessionDelegate* listener) {
    listeners_.push_back(listener);
}

void CDAudioSession::removeInterruptionListener(CDAudioSessionDelegate* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void CDAudioSession::setSleepFunction(SleepFunction sleep) {
    // An empty function selects the real sleep, so sleepFor always has something to call.
    sleep_ = sleep ? std::move(sleep) : SleepFunction(realSleep);
}

void CDAudioSession::sleepFor(double seconds) const { sleep_(seconds); }
