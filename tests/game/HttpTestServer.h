// HttpTestServer.h: a small HTTP/1.1 server on 127.0.0.1 for the hot-update
// tests. It serves files from memory, honours byte ranges, and can be told to
// ignore ranges, answer a path with a fixed status, leave out the length,
// send slowly or stop part-way through a body for the test to act.
#ifndef TESTS_GAME_HTTPTESTSERVER_H
#define TESTS_GAME_HTTPTESTSERVER_H

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    unsigned short port() const { return m_port; }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;

    void setFile(const std::string& path, const std::string& body);
    // Every request for the path gets this status and a small error page.
    void setStatus(const std::string& path, int status);
    // Answers with the whole file (200) whatever Range asks.
    void setIgnoreRange(bool ignore);
    // Leaves out Content-Length (the body ends with the connection).
    void setNoLength(bool noLength);
    // A HEAD request for the path is answered with this Content-Length,
    // whatever the file holds.
    void setHeadLength(const std::string& path, const std::string& length);
    // Sends bodies in chunks of this many bytes with a pause after each.
    void setThrottle(size_t chunk, int pauseMillis);
    // Once `bytes` of the body of the path have been sent (a chunk is cut
    // there), calls hook on the server's thread, then sends the rest (to a
    // client that may have gone). It puts the client at a known point of a
    // download however fast each side runs; the server answers no one else
    // meanwhile.
    void setBodyHook(const std::string& path, size_t bytes, std::function<void()> hook);

    // The Range header of each request received, "" when none.
    std::vector<std::string> ranges();

private:
    void serve();
    void answer(int client);

    int m_listener;
    unsigned short m_port;
    std::atomic<bool> m_stop;
    std::thread m_thread;

    std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::map<std::string, int> m_statuses;
    std::map<std::string, std::string> m_headLengths;
    struct BodyHook {
        size_t bytes;
        std::function<void()> hook;
    };
    std::map<std::string, BodyHook> m_bodyHooks;
    bool m_ignoreRange;
    bool m_noLength;
    size_t m_chunk;
    int m_pauseMillis;
    std::vector<std::string> m_ranges;
};

#endif
