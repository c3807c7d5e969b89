// SocketConnection.h: the game's one TCP client. A connect thread opens the
// socket; an I/O thread then runs a half-second cycle: send at most one queued
// Request, read and cut what arrived into frames, queue the heartbeat when due.
// Scripts poll the state, queue Requests and take Responses; nothing native
// calls them.
#ifndef GAME_NETWORK_SOCKETCONNECTION_H
#define GAME_NETWORK_SOCKETCONNECTION_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "network/FrameAssembler.h"
#include "network/Request.h"

class CCArray;

// Socket states, in the order a connect passes through them.
enum {
    kSocketNone = 0,      // idle
    kSocketWait = 1,      // a connect is under way
    kSocketSuccess = 2,   // the socket was created
    kSocketFail = 3,      // no socket could be created
    kConnectWait = 4,     // the TCP connect is in progress
    kConnectSuccess = 5,  // connected; the I/O thread serves the socket
    kConnectFail = 6,     // the connect failed, or the connection broke (closed by the
                          // peer, a read or send error, a frame length out of range)
};

// Every public operation belongs to the main thread. The I/O thread handles
// bytes only: send copies the Request's bytes, and received frames become
// Response objects on the main thread (once a frame through ResponsePump, and
// in getAllResponse), so reference counts are never touched off the main
// thread. No other call adds to the response array: a script that walks it
// and then empties it, sending or polling the state as it goes, loses
// nothing.
class SocketConnection {
public:
    // The interval that means "no periodic heartbeat".
    static constexpr long kNoHeartBeat = 0x7FFFFFFF;
    // How long the I/O thread sleeps between cycles.
    static constexpr int kCycleMillis = 500;
    // A TCP connect that has not finished by then fails.
    static constexpr int kConnectTimeoutMillis = 10000;

    // Created on first use; the same object until dispose.
    static SocketConnection* getInstance();

    // Closes any earlier socket and connects to a dotted IPv4 address from a
    // new connect thread. The address may end at white space (what follows
    // is ignored). Returns 0.
    int connect(const char* ip, unsigned short port);

    // Queues a copy of the request's bytes (up to its position); the request
    // array holds it until the I/O thread has sent it. Null queues nothing
    // and is logged. Returns 0.
    int send(Request* request);

    // The response array itself, oldest first; scripts read it and empty it.
    // Released with the connection on dispose.
    CCArray* getAllResponse();
    // Main thread: moves what the I/O thread received into the response array
    // of the live connection, if there is one, so that an array kept from an
    // earlier getAllResponse fills as replies arrive.
    static void deliverReceived();
    // The requests still waiting to leave, oldest first.
    CCArray* getAllRequest();

    signed char getSocketState();
    void setSocketState(char state);
    void resetState();
    // Always 0: nothing sets it.
    signed char getSendState() const;

    // The heartbeat request, the same object each time. Writing into it
    // changes what later heartbeats send. A holder that retained it keeps it
    // past dispose, as a plain request.
    Request* getHeartBeat();
    // When beats were off, the first periodic heartbeat leaves one interval
    // after this call; while they run, the next leaves one interval after the
    // last. kNoHeartBeat turns them off. A periodic beat still waiting to
    // leave (the peer reads nothing) stands for the next ones: they do not
    // pile up behind it.
    void setHeartBeatInterval(long milliseconds);
    // True queues the heartbeat at once (without moving the periodic timer).
    void startHeartBeat(bool now);
    void sendHeartBeatReq();

    // Stops both threads, closes the socket and destroys the connection, with
    // the Requests and Responses still in its arrays; the next getInstance
    // builds a fresh one in kSocketNone.
    void dispose();
    // False on any live connection: dispose destroys the object at once.
    bool isDispose() const;
    // Disposes the live connection, if there is one (a new script state, the
    // end of the run); builds none.
    static void disposeInstance();

    // The first IPv4 address of the name in dotted form, or null when the name
    // does not resolve. Valid until the next call or the dispose.
    const char* getIp(const char* hostName);

    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

private:
    typedef std::chrono::steady_clock Clock;

    struct Outgoing {
        // Held by the request array until the bytes are sent; null for a
        // heartbeat queued by the I/O thread itself, whose bytes are copied
        // from the heartbeat when it leaves the queue.
        Request* request;
        std::vector<char> bytes;
        size_t sent;
    };

    SocketConnection();
    ~SocketConnection();

    void queue(Request* request, std::vector<char> bytes);
    // Main thread: releases Requests the I/O thread is done with and, with
    // replies, wraps received frames into Responses.
    void collect(bool replies);
    void stopConnectThread();

    void connectThreadMain(std::string ip, unsigned short port, int cancelFd);
    void ioThreadMain();
    // I/O thread: takes over the connection's current descriptor.
    void adoptSocket();
    void sendStep();
    void receiveStep();
    void heartBeatStep();
    // I/O thread: ends the adopted connection with kConnectFail.
    void breakConnection(const char* why);
    // Waits for the descriptor (or for a dispose); false on a dispose or a
    // timeout.
    bool waitFor(int fd, short events, Clock::time_point deadline);

    CCArray* m_pResponses;
    CCArray* m_pRequests;
    std::atomic<signed char> m_socketState;
    signed char m_sendState;
    char m_ipText[256];
    std::mutex m_heartBeatMutex;
    // Owned (one reference) and guarded by m_heartBeatMutex while the
    // connection lives. Scripts may retain it elsewhere, so it is a counted
    // object of its own that can outlive the connection.
    Request* m_pHeartBeat;
    std::atomic<bool> m_bDispose;

    // Everything below m_mutex is shared by the main, connect and I/O threads
    // and guarded by it, unless marked otherwise.
    std::mutex m_mutex;
    // The socket of the current connection, -1 when none.
    int m_fd;
    bool m_connected;
    std::deque<Outgoing> m_outgoing;
    std::vector<Request*> m_done;
    std::vector<FrameAssembler::Frame> m_frames;
    long m_heartBeatInterval;
    Clock::time_point m_lastBeat;

    // Written to once, on dispose; wakes every wait of both threads.
    int m_stopFd;
    // Main thread only.
    std::thread m_connectThread;
    int m_connectCancelFd;
    std::thread m_ioThread;

    // The socket the I/O thread serves (it alone closes it); written by the
    // I/O thread under m_mutex.
    int m_ioFd;
    // I/O thread only.
    std::optional<Outgoing> m_inFlight;
    FrameAssembler m_assembler;

    static SocketConnection* s_instance;
};

#endif
