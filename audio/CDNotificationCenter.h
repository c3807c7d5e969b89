// CDNotificationCenter.h: the process-wide notification centre of the audio library.
// Observers run on the thread that posts (the asynchronous loader posts from its own thread).
#ifndef AUDIO_CDNOTIFICATIONCENTER_H
#define AUDIO_CDNOTIFICATIONCENTER_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDNotificationCenter {
public:
    using Handler = std::function<void(const std::string& name)>;

    static CDNotificationCenter* defaultCenter();

    // `owner` identifies the observer for removal; several names per owner are fine.
    void addObserver(const void* owner, const std::string& name, Handler handler);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    // Handlers may add or remove observers while being called.
    void postNotification(const std::string& name);

    int observerCount(const std::string& name) const;

private:
    struct Entry {
        const void* owner;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

#endif  // AUDIO_CDNOTIFICATIONCENTER_H
