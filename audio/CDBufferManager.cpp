// CDBufferManager.cpp: file paths to sound ids, with freed ids reused last in, first out.
#include "CDBufferManager.h"

#include "CDSoundEngine.h"
#include "CDUtilities.h"
#include "platform/CCFileUtils.h"

CDBufferManager::CDBufferManager() = default;

bool CDBufferManager::initWithEngine(CDSoundEngine* theSoundEngine) {
    soundEngine_ = theSoundEngine;
    loadedBuffers_.clear();
    freedBuffers_.clear();
    nextBufferId_ = 0;
    failedPaths_.clear();
    return true;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    const auto found = loadedBuffers_.find(filePath);
    if (found != loadedBuffers_.end()) return found->second;
    if (!create) return -1;
    // A scene may ask for a broken effect every frame. Reading it again would
    // fail again, and a damaged Ogg Vorbis file costs more than the time: the
    // sound-file library leaks about 6 KB on each failed open of one. A file
    // that a hot update replaces at the same path is read again once the
    // path is released, as a loaded one is reloaded only then.
    if (failedPaths_.contains(filePath)) return -1;
    // No id left: nothing is read, and the path loads once another is released.
    if (full()) return -1;
    int soundId;
    if (!freedBuffers_.empty()) {
        soundId = freedBuffers_.back();
        freedBuffers_.pop_back();
    } else {
        soundId = nextBufferId_++;
    }
    if (soundEngine_ != nullptr && soundEngine_->loadBuffer(soundId, filePath.c_str())) {
        loadedBuffers_[filePath] = soundId;
        return soundId;
    }
    // A failed load costs no id: it is the first one handed out again.
    freedBuffers_.push_back(soundId);
    if (failureIsTheFiles(filePath)) failedPaths_.firstTime(filePath);
    return -1;
}

// Only a file that is there and could not be taken is not read again: a file
// that is not there yet (a hot update still to deliver it) is looked for on
// the next call, and so is one the engine could not take while its output was
// away (an interrupted session leaves no context current).
bool CDBufferManager::failureIsTheFiles(const std::string& filePath) const {
    if (!CCFileUtils::isRegularFile(CDUtilities::fullPathFromRelativePath(filePath), false)) return false;
    return soundEngine_ == nullptr || !soundEngine_->functioning() || CDSoundEngine::hasCurrentContext();
}

bool CDBufferManager::full() const {
    return freedBuffers_.empty() && nextBufferId_ >= CDSoundEngine::kMaxSoundId;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    failedPaths_.forget(filePath);
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    if (soundEngine_ != nullptr) soundEngine_->unloadBuffer(soundId);
    loadedBuffers_.erase(filePath);
    freedBuffers_.push_back(soundId);
}
