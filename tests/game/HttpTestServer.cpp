// HttpTestServer.cpp: the in-memory HTTP server of the hot-update tests.
#include "HttpTestServer.h"

#include "LoopbackSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers HTTP requests one at a time on a single thread, which runs from the constructor to the
// destructor. The setters change shared tables under m_mutex from the test's thread; answer copies
// what it needs under the same lock and sends without it. A change therefore applies to requests
// looked up after it, not to a body already on its way. Each connection carries one request and is
// then closed.
const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        default: return "Error";
    }
}

}  // namespace

HttpTestServer::HttpTestServer()
    : m_listener(-1), m_port(0), m_stop(false), m_ignoreRange(false), m_noLength(false),
      m_chunk(0), m_pauseMillis(0) {
    m_listener = listenOnLoopback(16, &m_port);
    // Started in the body, not in the initializer list: the mutex and the maps are declared after
    // m_thread and must exist before serve uses them.
    m_thread = std::thread(&HttpTestServer::serve, this);
}

HttpTestServer::~HttpTestServer() {
    // The thread polls the listener until it sees the flag, so it is joined before the socket is
    // closed. An idle server notices within 50 ms, and a body being sent stops at the next chunk.
    m_stop = true;
    m_thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpTestServer::setFile(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = body;
}

void HttpTestServer::setStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statuses[path] = status;
}

void HttpTestServer::setIgnoreRange(bool ignore) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ignoreRange = ignore;
}

void HttpTestServer::setHeadLength(const std::string& path, const std::string& length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headLengths[path] = length;
}

void HttpTestServer::setNoLength(bool noLength) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_noLength = noLength;
}

// A chunk of 0 sends the body in one piece without a pause, whatever pauseMillis says.
void HttpTestServer::setThrottle(size_t chunk, int pauseMillis) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chunk = chunk;
    m_pauseMillis = pauseMillis;
}

// The hook stays set and runs again for later requests that reach the same point. A second call
// for the path replaces it.
void HttpTestServer::setBodyHook(const std::string& path, size_t bytes, std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bodyHooks[path] = BodyHook{bytes, std::move(hook)};
}

std::vector<std::string> HttpTestServer::ranges() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ranges;
}

void HttpTestServer::serve() {
    while (!m_stop) {
        pollfd p = {m_listener, POLLIN, 0};
        // The short timeout lets the loop look at m_stop. If there is no listener, poll skips the
        // negative descriptor and the loop just idles.
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            answer(client);
            ::close(client);
        }
    }
}

void HttpTestServer::answer(int client) {
    std::string request;
    char buffer[4096];
    // A request may arrive in several pieces, so reading goes on to the blank line that ends the
    // headers. A client silent for 5 seconds, or gone, gets no answer and leaves no entry in
    // m_ranges.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p = {client, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            return;
        }
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream lines(request);
    std::string method, path, line, range;
    lines >> method >> path;
    std::getline(lines, line);
    // getline removes only the line feed, so the blank line still holds its carriage return.
    while (std::getline(lines, line) && line != "\r") {
        if (strncasecmp(line.c_str(), "Range:", 6) == 0) {
            range = line.substr(6);
            range.erase(0, range.find_first_not_of(' '));
            if (!range.empty() && range.back() == '\r') {
                range.pop_back();
            }
        }
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    // Recorded before the path is looked up, so HEAD requests and requests that end in an error
    // count too.
    m_ranges.push_back(range);
    const bool ignoreRange = m_ignoreRange;
    const bool noLength = m_noLength;
    const size_t chunk = m_chunk;
    const int pause = m_pauseMillis;
    int status = 200;
    std::string body;
    std::string extra;
    const auto forced = m_statuses.find(path);
    const auto file = m_files.find(path);
    // A forced status wins over a stored file and needs no file to exist.
    if (forced != m_statuses.end()) {
        status = forced->second;
        body = "<html>error " + std::to_string(status) + "</html>";
    } else if (file == m_files.end()) {
        status = 404;
        body = "<html>not found</html>";
    } else {
        body = file->second;
        const size_t size = body.size();
        if (!range.empty() && !ignoreRange && range.compare(0, 6, "bytes=") == 0) {
            const std::string spec = range.substr(6);
            const size_t dash = spec.find('-');
            const size_t first = std::stoul(spec.substr(0, dash));
            // For 1000 bytes, "bytes=200-" gives first 200 and last 999: a 206 with "bytes
            // 200-999/1000" and 800 bytes. An end past the file is cut to 999. With an empty file
            // this wraps round, but any first is then >= size and takes the 416 branch.
            size_t last = size - 1;
            if (dash != std::string::npos && dash + 1 < spec.size()) {
                last = std::min(last, static_cast<size_t>(std::stoul(spec.substr(dash + 1))));
            }
            // Also the case of a client that already holds the whole file and asks to go on from
            // its end.
            if (first >= size) {
                status = 416;
                extra = "Content-Range: bytes */" + std::to_string(size) + "\r\n";
                body = "<html>range not satisfiable</html>";
            } else {
                status = 206;
                extra = "Content-Range: bytes " + std::to_string(first) + "-" +
                        std::to_string(last) + "/" + std::to_string(size) + "\r\n";
                body = body.substr(first, last - first + 1);
            }
        }
    }
    const auto headLength = m_headLengths.find(path);
    std::string length = std::to_string(body.size());
    if (method == "HEAD" && headLength != m_headLengths.end()) {
        length = headLength->second;
    }
    const auto hook = m_bodyHooks.find(path);
    // Error pages never trigger the hook, only bytes of the file itself.
    const bool served = forced == m_statuses.end() && file != m_files.end() && status != 416;
    const size_t hookAt = served && hook != m_bodyHooks.end() ? hook->second.bytes : std::string::npos;
    const std::function<void()> hookCall = hookAt != std::string::npos ? hook->second.hook : nullptr;
    // Released before sending, so a slow client does not block the setters, and the hook, which
    // runs on this thread, may call them without a deadlock. The map iterators must not be used
    // from here on.
    lock.unlock();

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n" +
                       extra + "Connection: close\r\n";
    if (!noLength) {
        head += "Content-Length: " + length + "\r\n";
    }
    head += "\r\n";
    if (!sendAll(client, head) || method == "HEAD") {
        return;
    }
    for (size_t at = 0; at < body.size() && !m_stop;) {
        size_t end = chunk == 0 ? body.size() : std::min(body.size(), at + chunk);
        // Cuts the chunk at the hook: with chunks of 400 and a hook at 1000, the pieces end at
        // 400, 800, 1000 and 1400. The count starts at the first byte sent, so for a range it is
        // not the offset in the file.
        if (at < hookAt && hookAt < end) {
            end = hookAt;
        }
        if (!sendAll(client, body.substr(at, end - at))) {
            return;
        }
        // Without a hook, hookAt is npos, which end never equals, so the empty function is not
        // called.
        if (end == hookAt) {
            hookCall();
        }
        if (chunk != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
        at = end;
    }
}
