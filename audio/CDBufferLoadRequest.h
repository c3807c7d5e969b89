// CDBufferLoadRequest.h: one (sound id, file) pair for the sound engine's background loader.
#ifndef AUDIO_CDBUFFERLOADREQUEST_H
#define AUDIO_CDBUFFERLOADREQUEST_H

#include <string>

#include "base/CCObject.h"

class CDBufferLoadRequest : public CCObject {
public:
    CDBufferLoadRequest();
    bool init(int soundId, const char* filePath);
    // Autoreleased.
    static CDBufferLoadRequest* create(int soundId, const char* filePath);

    int soundId() const { return soundId_; }
    const std::string& filePath() const { return filePath_; }

private:
    int soundId_ = -1;
    std::string filePath_;
};

#endif  // AUDIO_CDBUFFERLOADREQUEST_H
