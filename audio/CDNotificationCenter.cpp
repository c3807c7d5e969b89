// CDNotificationCenter.cpp: the process-wide notification centre of the audio library.
#include "CDNotificationCenter.h"

#include <algorithm>
#include <memory>

#include "CDConfig.h"

// Keeps one list of observers for the process and calls those registered under a posted name, on
// the posting thread. A mutex guards the list, but it is held only while the list is read or
// changed, not while handlers run. Entries are matched for removal by owner pointer, which is
// compared and not dereferenced.
const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";
const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

CDNotificationCenter* CDNotificationCenter::defaultCenter() {
    // Never destroyed: observers may still be removed by objects torn down at exit.
    static CDNotificationCenter* center = new CDNotificationCenter();
    return center;
}

void CDNotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Duplicates are kept: the same owner and name added twice is called twice per post. Sharing
    // the handler lets a post in progress keep it alive after its entry is erased.
    entries_.push_back({owner, name, std::make_shared<Handler>(std::move(handler))});
}

void CDNotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [owner](const Entry& e) { return e.owner == owner; }),
                   entries_.end());
}

void CDNotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.owner == owner && e.name == name; }),
                   entries_.end());
}

void CDNotificationCenter::postNotification(const std::string& name) {
    // Call outside the lock so that a handler may post or change observers.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_) {
            if (e.name == name) handlers.push_back(e.handler);
        }
    }
    // The copied list is fixed by now: an observer removed by an earlier handler is still called
    // this time, and one added waits for the next post.
    for (const auto& h : handlers) (*h)(name);
}

int CDNotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [&](const Entry& e) { return e.name == name; }));
}
