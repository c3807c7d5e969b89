// CDBufferManager.h: which sound id holds which file, loading a file on its first use.
#ifndef AUDIO_CDBUFFERMANAGER_H
#define AUDIO_CDBUFFERMANAGER_H

#include <map>
#include <string>
#include <vector>

#include "base/CCObject.h"

class CDSoundEngine;

class CDBufferManager : public CCObject {
public:
    CDBufferManager();
    // The engine is not retained; it outlives the manager.
    bool initWithEngine(CDSoundEngine* theSoundEngine);

    // The sound id of the path, loading it when `create` is set; -1 when the path is not
    // loaded (create false) or cannot be loaded. The path is the key exactly as given.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

    int loadedBufferCount() const { return static_cast<int>(loadedBuffers_.size()); }

private:
    CDSoundEngine* soundEngine_ = nullptr;
    std::map<std::string, int> loadedBuffers_;
    std::vector<int> freedBuffers_;
    int nextBufferId_ = 0;
};

#endif  // AUDIO_CDBUFFERMANAGER_H
