// CDBufferManager.h: which sound id holds which file, loading a file on its first use.
#ifndef AUDIO_CDBUFFERMANAGER_H
#define AUDIO_CDBUFFERMANAGER_H

#include <map>
#include <string>
#include <vector>

#include "base/CCObject.h"
#include "support/ccReportedNames.h"

class CDSoundEngine;

class CDBufferManager : public CCObject {
public:
    CDBufferManager();
    // The engine is not retained; it outlives the manager.
    bool initWithEngine(CDSoundEngine* theSoundEngine);

    // The sound id of the path, loading it when `create` is set; -1 when the path is not
    // loaded (create false) or cannot be loaded. The path is the key exactly as given.
    // A path whose file is there but failed to load is not read again until it is
    // released.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the path's buffer, or forgets that it failed to load.
    void releaseBufferForFile(const std::string& filePath);

    int loadedBufferCount() const { return static_cast<int>(loadedBuffers_.size()); }
    // Whether every sound id the engine takes (CDSoundEngine::kMaxSoundId) holds a
    // loaded path, so that no other path can load until one is released.
    bool full() const;

private:
    bool failureIsTheFiles(const std::string& filePath) const;

    CDSoundEngine* soundEngine_ = nullptr;
    std::map<std::string, int> loadedBuffers_;
    std::vector<int> freedBuffers_;
    int nextBufferId_ = 0;
    // Paths whose load failed (bounded).
    ccReportedNames failedPaths_;
};

#endif  // AUDIO_CDBUFFERMANAGER_H
