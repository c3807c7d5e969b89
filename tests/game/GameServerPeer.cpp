// GameServerPeer.cpp: the raw-bytes game server of the connection tests.
#include "GameServerPeer.h"

#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <thread>

namespace {

// Plays the server's side of a connection over one listener and at most one client socket, with -1
// marking either as absent. accept must succeed before frames can be read; each wait turns its
// timeout into one steady-clock deadline, which poll then enforces ahead of the blocking calls.
// Reads go through readExactly, which also notes the kernel's arrival time, while prefix and frame
// build the bytes that readFrame takes apart.
int waitMillis(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait forever, so a deadline already past becomes 0, which
    // still finds data that is waiting.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    pollfd p = {fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, waitMillis(deadline));
        // A signal only restarts the wait; the time left is worked out again from the deadline, so
        // interruptions do not lengthen it.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0;
    }
}

}  // namespace

// If no listener can be had, m_listener is -1 and m_port stays 0; accept then returns false at
// once.
GameServerPeer::GameServerPeer(int backlog) : m_listener(-1), m_client(-1), m_port(0), m_lastArrival() {
    m_listener = listenOnLoopback(backlog, &m_port);
}

GameServerPeer::~GameServerPeer() {
    closeClient();
    closeListener();
}

void GameServerPeer::setReceiveBufferSize(int bytes) {
    // Set on the listener: an accepted socket starts with it, window and all.
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool GameServerPeer::accept(std::chrono::milliseconds timeout) {
    if (m_listener < 0) {
        return false;
    }
    // The previous client goes before the wait starts, so after a timeout there is no client at
    // all.
    closeClient();
    if (!waitReadable(m_listener, std::chrono::steady_clock::now() + timeout)) {
        return false;
    }
    m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_client < 0) {
        return false;
    }
    // Every read then says when its bytes arrived.
    const int on = 1;
    ::setsockopt(m_client, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return true;
}

// Without a client the send fails on descriptor -1 and gives false; an empty string gives true
// without any send.
bool GameServerPeer::sendBytes(const std::string& bytes) { return sendAll(m_client, bytes); }

// The deadline covers all n bytes together, however many reads they take. On false, bytes already
// read are gone from the stream; n = 0 succeeds without touching the socket.
bool GameServerPeer::readExactly(char* out, size_t n, std::chrono::steady_clock::time_point deadline) {
    size_t got = 0;
    while (got < n) {
        if (!waitReadable(m_client, deadline)) {
            return false;
        }
        iovec part = {out + got, n - got};
        // Room for exactly one timestamp message, aligned as the CMSG macros need it.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message = {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t r = ::recvmsg(m_client, &message, 0);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                // Each read overwrites the time, so after a whole frame it belongs to the read
                // that brought the last bytes. The kernel stamps in wall-clock time, hence
                // system_clock.
                m_lastArrival = std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
            }
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

std::string GameServerPeer::readFrame(std::chrono::milliseconds timeout) {
    if (m_client < 0) {
        return std::string();
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Unsigned, since a byte from 0x80 up would otherwise be sign-extended and spoil the length.
    // Bytes 00 00 01 2C give 256 + 44 = 300.
    unsigned char head[4];
    if (!readExactly(reinterpret_cast<char*>(head), 4, deadline)) {
        return std::string();
    }
    const std::uint32_t length = (std::uint32_t(head[0]) << 24) | (std::uint32_t(head[1]) << 16) |
                                 (std::uint32_t(head[2]) << 8) | std::uint32_t(head[3]);
    // Checked before the resize, so a garbled prefix cannot ask for gigabytes; a body of exactly
    // 1048576 bytes still passes.
    if (length > 1 << 20) {
        return std::string();
    }
    std::string frame(reinterpret_cast<char*>(head), 4);
    frame.resize(4 + length);
    // For an empty body this points at the string's terminator and reads nothing, so the frame is
    // the bare prefix.
    if (!readExactly(&frame[4], length, deadline)) {
        return std::string();
    }
    return frame;
}

bool GameServerPeer::waitForClose(std::chrono::milliseconds timeout) {
    if (m_client < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char sink[4096];
    for (;;) {
        if (!waitReadable(m_client, deadline)) {
            return false;
        }
        const ssize_t r = ::recv(m_client, sink, sizeof sink, 0);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the client's FIN; an error such as a reset counts as closed too. This side's
        // socket stays open, so connected() remains true until closeClient.
        if (r <= 0) {
            return true;
        }
    }
}

void GameServerPeer::closeClient(bool abort) {
    if (m_client < 0) {
        return;
    }
    if (abort) {
        // Lingering for zero seconds makes close drop unsent data and send a reset.
        linger hard = {1, 0};
        ::setsockopt(m_client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(m_client);
    // Makes a second call do nothing, so the destructor cannot close a descriptor number that has
    // since been reused.
    m_client = -1;
}

void GameServerPeer::closeListener() {
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

std::string GameServerPeer::prefix(std::uint32_t length) {
    const char bytes[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                           static_cast<char>(length >> 8), static_cast<char>(length)};
    // The count is needed because the bytes may be zero: 300 becomes 00 00 01 2C.
    return std::string(bytes, 4);
}

std::string GameServerPeer::frame(const std::string& body) {
    return prefix(static_cast<std::uint32_t>(body.size())) + body;
}

// Lets the kernel pick a free port, then closes the listener so that connects are refused. The
// port is not reserved afterwards; 0 means that no listener could be had.
unsigned short closedLoopbackPort() {
    unsigned short port = 0;
    const int fd = listenOnLoopback(1, &port);
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition comes before the clock, so done runs at least once, and once more after the
    // last sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
