// CDBufferLoadRequest.cpp: loading files into the sound engine's buffers, now or on a
// background thread.
#include "CDBufferLoadRequest.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "CDNotificationCenter.h"
#include "CDPcmLoader.h"
#include "CDSoundEngine.h"
#include "CDUtilities.h"
#include "base/CCArray.h"

CDBufferLoadRequest::CDBufferLoadRequest() = default;

bool CDBufferLoadRequest::init(int soundId, const char* filePath) {
    soundId_ = soundId;
    filePath_ = filePath != nullptr ? filePath : "";
    return true;
}

CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const char* filePath) {
    auto* request = new CDBufferLoadRequest();
    request->init(soundId, filePath);
    request->autorelease();
    return request;
}

bool CDSoundEngine::loadBuffer(int soundId, const char* filePath) {
    if (filePath == nullptr) return false;
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    int size = 0;
    int format = 0;
    int rate = 0;
    void* data = CDLoadPcmForOpenAL(path.c_str(), &size, &format, &rate);
    bool loaded = false;
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        loaded = loadBufferLocked(soundId, data, format, size, rate, path);
    }
    std::free(data);
    return loaded;
}

void CDSoundEngine::loadBuffersAsynchronously(CCArray* loadRequests) {
    // The requests are copied here, on the caller's thread: engine objects are counted
    // without atomics, so the loader thread must not retain or release them. The engine
    // joins its loaders before it goes away, which keeps it alive for them.
    std::vector<std::pair<int, std::string>> requests;
    if (loadRequests != nullptr) {
        for (unsigned int i = 0; i < loadRequests->count(); ++i) {
            if (auto* r = dynamic_cast<CDBufferLoadRequest*>(loadRequests->objectAtIndex(i))) {
                requests.emplace_back(r->soundId(), r->filePath());
            }
        }
    }
    std::lock_guard<std::mutex> lock(loadersMutex_);
    setAsynchLoadProgress(0.0f);
    loaders_.emplace_back([this, requests = std::move(requests)] {
        setAsynchLoadProgress(0.0f);
        if (!requests.empty()) {
            const float step = 1.0f / static_cast<float>(requests.size());
            for (const auto& [soundId, path] : requests) {
                loadBuffer(soundId, path.c_str());
                setAsynchLoadProgress(asynchLoadProgress() + step);
            }
        }
        setAsynchLoadProgress(1.0f);
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_AsynchLoadComplete);
    });
}
