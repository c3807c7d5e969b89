// SocketConnection.cpp: the game's TCP client, its connect thread and its I/O
// thread.
#include "network/SocketConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/CCArray.h"
#include "network/Response.h"
#include "platform/CCCommon.h"

SocketConnection* SocketConnection::s_instance = nullptr;

namespace {

const size_t kReceiveBufferSize = 4096;

int remainingMillis(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void signal(int fd) {
    if (fd >= 0) {
        const std::uint64_t one = 1;
        ssize_t written;
        do {
            written = ::write(fd, &one, sizeof one);
        } while (written < 0 && errno == EINTR);
    }
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

SocketConnection* SocketConnection::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new SocketConnection();
    }
    return s_instance;
}

SocketConnection::SocketConnection()
    : m_pResponses(new CCArray()),
      m_pRequests(new CCArray()),
      m_socketState(kSocketNone),
      m_sendState(0),
      m_ipText(),
      m_pHeartBeat(new Request()),
      m_bDispose(false),
      m_fd(-1),
      m_connected(false),
      m_heartBeatInterval(kNoHeartBeat),
      m_lastBeat(Clock::now()),
      m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_connectCancelFd(-1),
      m_ioFd(-1),
      m_assembler(Response::kCapacity) {
    m_pResponses->init();
    m_pRequests->init();
    m_pHeartBeat->setGuard(&m_heartBeatMutex);
    if (m_stopFd < 0) {
        CCLog("socket: no wake-up descriptor (%s); dispose waits for the cycle",
              std::strerror(errno));
    }
}

SocketConnection::~SocketConnection() {
    // Both threads have been joined: nothing else touches the object now.
    if (m_ioFd >= 0) {
        ::close(m_ioFd);
    }
    if (m_fd >= 0 && m_fd != m_ioFd) {
        ::close(m_fd);
    }
    if (m_stopFd >= 0) {
        ::close(m_stopFd);
    }
    m_pRequests->release();
    m_pResponses->release();
    // No thread shares it any more, and the mutex goes with this object.
    m_pHeartBeat->setGuard(nullptr);
    m_pHeartBeat->release();
}

int SocketConnection::connect(const char* ip, unsigned short port) {
    const std::string address = ip ? ip : "";
    stopConnectThread();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int old = m_fd;
        m_fd = -1;
        m_connected = false;
        if (old >= 0) {
            if (old == m_ioFd) {
                // The I/O thread may be waiting on it: wake it and let it close
                // the descriptor, so the number is never reused under it.
                ::shutdown(old, SHUT_RDWR);
            } else {
                ::close(old);
            }
        }
    }
    m_socketState = kSocketNone;
    m_socketState = kSocketWait;
    CCLog("create socket");
    if (!m_ioThread.joinable()) {
        m_ioThread = std::thread(&SocketConnection::ioThreadMain, this);
    }
    m_connectCancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_connectThread =
        std::thread(&SocketConnection::connectThreadMain, this, address, port, m_connectCancelFd);
    return 0;
}

void SocketConnection::stopConnectThread() {
    if (m_connectThread.joinable()) {
        signal(m_connectCancelFd);
        m_connectThread.join();
    }
    if (m_connectCancelFd >= 0) {
        ::close(m_connectCancelFd);
        m_connectCancelFd = -1;
    }
}

void SocketConnection::connectThreadMain(std::string ip, unsigned short port, int cancelFd) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        CCLog("socket create fail!");
        m_socketState = kSocketFail;
        return;
    }
    CCLog("socket create success!");
    m_socketState = kSocketSuccess;

    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only a dotted IPv4 address is understood; scripts resolve names with getIp.
    // It may end at white space, with anything after it, as an address read
    // from a line of a text does ("10.0.0.2\n").
    const std::string dotted = ip.substr(0, ip.find_first_of(" \t\n\v\f\r"));
    const bool parsed = inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) == 1;

    m_socketState = kConnectWait;
    // Why the connect failed, for the log line; null once connected.
    const char* failure = "not a dotted IPv4 address (resolve host names with getIp)";
    if (parsed) {
        const int flags = fcntl(fd, F_GETFL, 0);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            failure = nullptr;
        } else if (errno != EINPROGRESS) {
            failure = std::strerror(errno);
        } else {
            const Clock::time_point deadline =
                Clock::now() + std::chrono::milliseconds(kConnectTimeoutMillis);
            pollfd fds[3] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            for (;;) {
                const int ready = ::poll(fds, 3, remainingMillis(deadline));
                if (ready < 0 && errno == EINTR) {
                    continue;
                }
                if (ready < 0) {
                    failure = std::strerror(errno);
                } else if (ready == 0) {
                    failure = "no answer within the connect time limit";
                } else if (fds[1].revents != 0 || fds[2].revents != 0) {
                    failure = "cancelled by a new connect or a dispose";
                } else {
                    int error = 0;
                    socklen_t length = sizeof error;
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                        error = errno;
                    }
                    failure = error != 0 ? std::strerror(error) : nullptr;
                }
                break;
            }
        }
    }
    if (failure != nullptr) {
        ::close(fd);
        // The script's text as given, but on one line: a control character in
        // it (the line break after an address read from a text) shows as '?'.
        CCLog("socket connect fail: %s:%u: %s", ccTextForLog(ip).c_str(), static_cast<unsigned>(port),
              failure);
        m_socketState = kConnectFail;
        return;
    }
    CCLog("socket connect success");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = fd;
    m_connected = true;
    m_socketState = kConnectSuccess;
}

void SocketConnection::ioThreadMain() {
    while (!m_bDispose) {
        adoptSocket();
        sendStep();
        receiveStep();
        heartBeatStep();
        waitFor(-1, 0, Clock::now() + std::chrono::milliseconds(kCycleMillis));
    }
}

bool SocketConnection::waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {fd, events, 0}};
    for (;;) {
        if (m_bDispose) {
            return false;
        }
        const int ready = ::poll(fds, fd >= 0 ? 2 : 1, remainingMillis(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || fds[0].revents != 0) {
            return false;
        }
        return fds[1].revents != 0;
    }
}

void SocketConnection::adoptSocket() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ioFd == m_fd) {
        return;
    }
    if (m_ioFd >= 0) {
        ::close(m_ioFd);
    }
    m_ioFd = m_fd;
    m_assembler.reset();
    // A request cut by the end of the old connection starts over on the new one.
    if (m_inFlight) {
        m_inFlight->sent = 0;
    }
}

void SocketConnection::breakConnection(const char* why) {
    CCLog("socket connection ended: %s", why);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd == m_ioFd) {
        m_fd = -1;
        m_connected = false;
        m_socketState = kConnectFail;
    }
    if (m_ioFd >= 0) {
        ::close(m_ioFd);
        m_ioFd = -1;
    }
    m_assembler.reset();
    if (m_inFlight) {
        m_inFlight->sent = 0;
    }
}

void SocketConnection::sendStep() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connected || m_ioFd < 0 || m_fd != m_ioFd) {
            return;
        }
        if (!m_inFlight) {
            if (m_outgoing.empty()) {
                return;
            }
            m_inFlight = std::move(m_outgoing.front());
            m_outgoing.pop_front();
            CCLog("send Request");
            // A periodic beat takes the heartbeat as it stands now: the scripts
            // may have rewritten it while the beat waited its turn.
            if (m_inFlight->request == nullptr) {
                m_inFlight->bytes = m_pHeartBeat->copyFrame();
            }
        }
    }
    Outgoing& out = *m_inFlight;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCycleMillis);
    while (out.sent < out.bytes.size()) {
        const ssize_t n = ::send(m_ioFd, out.bytes.data() + out.sent, out.bytes.size() - out.sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            out.sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && wouldBlock(errno)) {
            if (!waitFor(m_ioFd, POLLOUT, deadline)) {
                return;  // the rest leaves in the next cycles
            }
            continue;
        }
        const int error = errno;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (out.request) {
                m_done.push_back(out.request);
            }
        }
        m_inFlight.reset();
        breakConnection(n < 0 ? std::strerror(error) : "send refused");
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (out.request) {
        m_done.push_back(out.request);
    }
    m_inFlight.reset();
}

void SocketConnection::receiveStep() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connected || m_ioFd < 0 || m_fd != m_ioFd) {
            return;
        }
    }
    char buffer[kReceiveBufferSize];
    std::vector<FrameAssembler::Frame> frames;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCycleMillis);
    bool first = true;
    // How many frames the first read completed: one more, and the frame it cut
    // is complete.
    size_t firstReadFrames = 0;
    const char* failure = nullptr;
    // One read per cycle, plus the reads that complete a frame it cut; a peer
    // too slow to finish the frame within the cycle is served again next cycle.
    // A frame begun by the read that completed the cut one waits for the next
    // cycle too: a peer streaming frames back to back would otherwise be read
    // for the whole cycle, faster than the scripts take the frames, and they
    // would pile up without bound.
    while (first || (m_assembler.midFrame() && frames.size() == firstReadFrames)) {
        if (!first && !waitFor(m_ioFd, POLLIN, deadline)) {
            break;
        }
        const ssize_t n = ::recv(m_ioFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && wouldBlock(errno)) {
            if (first) {
                break;
            }
            continue;
        }
        if (n < 0) {
            failure = std::strerror(errno);
            break;
        }
        if (n == 0) {
            failure = m_assembler.midFrame() ? "closed by the peer in the middle of a frame"
                                             : "closed by the peer";
            break;
        }
        if (!m_assembler.feed(buffer, static_cast<size_t>(n), frames)) {
            CCLog("socket: frame length %d refused (at most %d)", m_assembler.refusedLength(),
                  Response::kCapacity - 4);
            failure = "bad frame length";
            break;
        }
        if (first) {
            firstReadFrames = frames.size();
            first = false;
        }
    }
    if (!frames.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (FrameAssembler::Frame& frame : frames) {
            m_frames.push_back(std::move(frame));
        }
    }
    if (failure) {
        breakConnection(failure);
    }
}

void SocketConnection::heartBeatStep() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connected || m_heartBeatInterval >= kNoHeartBeat) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (now - m_lastBeat <= std::chrono::milliseconds(m_heartBeatInterval)) {
            return;
        }
        m_lastBeat = now;
        // A beat of this step still waiting to leave stands for this one: while
        // the peer reads nothing, nothing leaves, and a beat queued at every
        // interval would pile up for as long as the game runs.
        for (const Outgoing& out : m_outgoing) {
            if (out.request == nullptr) {
                return;
            }
        }
    }
    CCLog("send heart beat");
    // Its bytes are taken when it leaves.
    queue(nullptr, std::vector<char>());
}

int SocketConnection::send(Request* request) {
    if (request == nullptr) {
        CCLogCall("SocketConnection::send: the request is null; nothing is queued");
        return 0;
    }
    collect(false);
    m_pRequests->addObject(request);
    queue(request, request->copyFrame());
    return 0;
}

void SocketConnection::queue(Request* request, std::vector<char> bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outgoing.push_back(Outgoing{request, std::move(bytes), 0});
}

void SocketConnection::collect(bool replies) {
    std::vector<Request*> done;
    std::vector<FrameAssembler::Frame> frames;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
        if (replies) {
            frames.swap(m_frames);
        }
    }
    for (Request* request : done) {
        // Sent in queue order, so the first occurrence is the one that left.
        m_pRequests->removeObject(request);
    }
    for (const FrameAssembler::Frame& frame : frames) {
        Response* response = new Response();
        response->write(frame.data(), static_cast<int>(frame.size()));
        CCLog("recv Response success");
        response->setPosition(0);
        m_pResponses->addObject(response);
        response->release();
    }
}

void SocketConnection::deliverReceived() {
    if (s_instance != nullptr) {
        s_instance->collect(true);
    }
}

CCArray* SocketConnection::getAllResponse() {
    collect(true);
    return m_pResponses;
}

CCArray* SocketConnection::getAllRequest() {
    collect(false);
    return m_pRequests;
}

signed char SocketConnection::getSocketState() {
    collect(false);
    return m_socketState;
}

void SocketConnection::setSocketState(char state) {
    m_socketState = static_cast<signed char>(state);
}

void SocketConnection::resetState() {
    m_socketState = kSocketNone;
}

signed char SocketConnection::getSendState() const {
    return m_sendState;
}

Request* SocketConnection::getHeartBeat() {
    return m_pHeartBeat;
}

void SocketConnection::setHeartBeatInterval(long milliseconds) {
    if (milliseconds > kNoHeartBeat) {
        milliseconds = kNoHeartBeat;
    } else if (milliseconds < 0) {
        milliseconds = 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Beats starting: the first is due one interval from now. While they run,
    // the next stays due an interval after the last one, however often the
    // scripts set the interval again.
    if (m_heartBeatInterval >= kNoHeartBeat) {
        m_lastBeat = Clock::now();
    }
    m_heartBeatInterval = milliseconds;
}

void SocketConnection::startHeartBeat(bool now) {
    if (now) {
        sendHeartBeatReq();
    }
}

void SocketConnection::sendHeartBeatReq() {
    send(m_pHeartBeat);
}

void SocketConnection::dispose() {
    m_bDispose = true;
    signal(m_stopFd);
    stopConnectThread();
    if (m_ioThread.joinable()) {
        m_ioThread.join();
    }
    if (s_instance == this) {
        s_instance = nullptr;
    }
    delete this;
}

void SocketConnection::disposeInstance() {
    if (s_instance != nullptr) {
        s_instance->dispose();
    }
}

bool SocketConnection::isDispose() const {
    return m_bDispose;
}

const char* SocketConnection::getIp(const char* hostName) {
    if (hostName == nullptr) {
        return nullptr;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &result) != 0 || result == nullptr) {
        return nullptr;
    }
    std::memset(m_ipText, 0, sizeof m_ipText);
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const bool written =
        inet_ntop(AF_INET, &address->sin_addr, m_ipText, sizeof m_ipText) != nullptr;
    freeaddrinfo(result);
    return written ? m_ipText : nullptr;
}
