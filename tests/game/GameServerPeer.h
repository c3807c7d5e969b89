// GameServerPeer.h: a game server on 127.0.0.1 for the connection tests. It
// accepts one client at a time and speaks raw bytes, so tests control exactly
// how frames are cut, joined, delayed and broken.
#ifndef TESTS_GAME_GAMESERVERPEER_H
#define TESTS_GAME_GAMESERVERPEER_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GameServerPeer {
public:
    // Listens on an ephemeral port; backlog as given.
    explicit GameServerPeer(int backlog = 8);
    ~GameServerPeer();

    GameServerPeer(const GameServerPeer&) = delete;
    GameServerPeer& operator=(const GameServerPeer&) = delete;

    unsigned short port() const { return m_port; }

    // How long the waits below last by default: they wait for what the client
    // does, and a sanitized client on a busy machine may take seconds, so the
    // limit only guards a client that never comes.
    static constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);

    // The kernel's receive buffer of the connections accepted from now on, so
    // that a peer that stops reading holds back the client within a few
    // kilobytes.
    void setReceiveBufferSize(int bytes);

    // Waits for the client; false on timeout.
    bool accept(std::chrono::milliseconds timeout = kPatience);
    bool connected() const { return m_client >= 0; }

    // Sends all bytes (blocking).
    bool sendBytes(const std::string& bytes);
    // Reads one length-prefixed frame (prefix included); empty on timeout or EOF.
    std::string readFrame(std::chrono::milliseconds timeout = kPatience);
    // When the kernel received the last bytes of the frame readFrame returned
    // (system clock). That is when the client sent them, however late this
    // thread got to read them.
    std::chrono::system_clock::time_point lastFrameArrival() const { return m_lastArrival; }
    // True when the client has closed the connection (EOF or reset) within the
    // timeout; bytes still arriving are skipped.
    bool waitForClose(std::chrono::milliseconds timeout = kPatience);

    // Closes the client connection; abort sends a reset instead of a FIN.
    void closeClient(bool abort = false);
    // Stops listening, so connects are refused.
    void closeListener();

    // A frame: the 4-byte big-endian length of body, then body.
    static std::string frame(const std::string& body);
    static std::string prefix(std::uint32_t length);

private:
    bool readExactly(char* out, size_t n, std::chrono::steady_clock::time_point deadline);

    int m_listener;
    int m_client;
    unsigned short m_port;
    std::chrono::system_clock::time_point m_lastArrival;
};

// Waits for what a connection's threads do; the limit guards a wait that never
// ends, not their speed.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = GameServerPeer::kPatience);

// A port on 127.0.0.1 that nothing listens on.
unsigned short closedLoopbackPort();

#endif
