// SpecialFiles.h: what may sit where a game expects a file (a FIFO, a folder,
// a device, a socket), the line the file utilities log when they refuse it,
// and a guard that frees a reader stuck on such a FIFO so that a test which
// would hang fails instead.
#ifndef TESTS_SUPPORT_SPECIALFILES_H
#define TESTS_SUPPORT_SPECIALFILES_H

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SpecialFileKind {
    const char* name;     // "FIFO", "folder", "device", "socket"
    const char* logged;   // as the refusal line names it
};

inline const std::vector<SpecialFileKind>& specialFileKinds() {
    static const std::vector<SpecialFileKind> kinds = {
        {"FIFO", "a FIFO"}, {"folder", "a folder"}, {"device", "a device"}, {"socket", "a socket"}};
    return kinds;
}

// Makes the kind at path; a device is a link to /dev/null, which is what a
// game can meet without privileges. False when it could not be made.
inline bool makeSpecialFile(const SpecialFileKind& kind, const std::string& path) {
    const std::string name = kind.name;
    if (name == "FIFO") return mkfifo(path.c_str(), 0600) == 0;
    if (name == "folder") return mkdir(path.c_str(), 0700) == 0;
    if (name == "device") return symlink("/dev/null", path.c_str()) == 0;
    if (name == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path)) return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);  // the socket file stays
        return bound;
    }
    return false;
}

inline std::string specialFileRefusal(const std::string& fullPath, const SpecialFileKind& kind) {
    return "CCFileUtils: cannot read " + fullPath + " (" + kind.logged + ", not a regular file)";
}

// After a generous delay (it only guards a hang) opens the FIFOs for writing
// now and then and closes them again, so a reader blocked in its open gets
// the file, reads its end and returns. released(): whether that was needed.
class FifoHangGuard {
public:
    explicit FifoHangGuard(std::vector<std::string> fifos, std::chrono::seconds after = std::chrono::seconds(30))
        : m_fifos(std::move(fifos)), m_thread([this, after] { run(after); }) {}
    ~FifoHangGuard() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoHangGuard(const FifoHangGuard&) = delete;
    FifoHangGuard& operator=(const FifoHangGuard&) = delete;

    bool released() const { return m_released.load(); }

private:
    void run(std::chrono::seconds after) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, after, [this] { return m_stop; })) return;
        while (!m_stop) {
            for (const std::string& fifo : m_fifos) {
                // Succeeds only while someone has the FIFO open for reading.
                const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_released = true;
                    close(fd);
                }
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; });
        }
    }

    std::vector<std::string> m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

#endif
