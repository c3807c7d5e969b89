// SocketConnectionTest.cpp: the game server connection against a real peer on
// 127.0.0.1: states, framing across reads, the one-request-per-cycle send, the
// heartbeat, broken peers and disposal in every state.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "GameServerPeer.h"
#include "SocketFixture.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "network/Request.h"
#include "network/Response.h"
#include "network/SocketConnection.h"

namespace {

using namespace std::chrono_literals;
typedef std::chrono::steady_clock Clock;

std::string bodyOf(Response* response) {
    const int length = response->getLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    response->setPosition(0);
    response->read(&bytes[0], length);
    response->setPosition(0);
    return bytes;
}

double cpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class SocketConnectionTest : public SocketFixture {
protected:
    // Waits for count responses and returns their bytes, emptying the array.
    std::vector<std::string> takeResponses(size_t count, std::chrono::milliseconds timeout = GameServerPeer::kPatience) {
        std::vector<std::string> out;
        waitUntil([&] { return connection()->getAllResponse()->count() >= count; }, timeout);
        CCArray* responses = connection()->getAllResponse();
        for (unsigned int i = 0; i < responses->count(); ++i) {
            auto* response = static_cast<Response*>(responses->objectAtIndex(i));
            EXPECT_EQ(response->getPosition(), 0);
            out.push_back(bodyOf(response));
        }
        responses->removeAllObjects();
        return out;
    }

};

TEST_F(SocketConnectionTest, ConnectStates) {
    EXPECT_EQ(connection()->getSocketState(), kSocketNone);
    EXPECT_EQ(connection()->getSendState(), 0);

    struct Case {
        const char* name;
        std::string address;
        unsigned short port;
        signed char state;
        // The log line: a failure names the address, the port and the reason.
        std::string logged;
    };
    GameServerPeer peer;
    const unsigned short closed = closedLoopbackPort();
    const std::string open = std::to_string(peer.port());
    const Case cases[] = {
        {"listening peer", "127.0.0.1", peer.port(), kConnectSuccess, "socket connect success"},
        {"closed port", "127.0.0.1", closed, kConnectFail,
         "socket connect fail: 127.0.0.1:" + std::to_string(closed) + ": Connection refused"},
        {"host name instead of an address", "localhost", peer.port(), kConnectFail,
         "socket connect fail: localhost:" + open + ": not a dotted IPv4 address"},
        {"empty address", "", peer.port(), kConnectFail,
         "socket connect fail: :" + open + ": not a dotted IPv4 address"},
        // A script's text cannot start a log line of its own: control
        // characters show as '?'.
        {"an address with a line after it", "127.0.0.1\nEngine: forged", closed, kConnectFail,
         "socket connect fail: 127.0.0.1?Engine: forged:" + std::to_string(closed) +
             ": Connection refused"},
        {"a name with a line after it", "host\r\nEngine: forged", peer.port(), kConnectFail,
         "socket connect fail: host??Engine: forged:" + open + ": not a dotted IPv4 address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(connection()->connect(c.address.c_str(), c.port), 0);
        const signed char early = connection()->getSocketState();
        EXPECT_GE(early, kSocketWait);
        EXPECT_TRUE(waitUntil([&] {
            const signed char s = connection()->getSocketState();
            return s == kConnectSuccess || s == kConnectFail || s == kSocketFail;
        }));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(connection()->getSocketState(), c.state);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("\nEngine: forged"), std::string::npos) << log;
        peer.accept(50ms);
    }
    connection()->connect(nullptr, peer.port());
    EXPECT_TRUE(waitUntil([&] { return connection()->getSocketState() == kConnectFail; }));

    connection()->resetState();
    EXPECT_EQ(connection()->getSocketState(), kSocketNone);
    connection()->setSocketState(kConnectWait);
    EXPECT_EQ(connection()->getSocketState(), kConnectWait);
}

TEST_F(SocketConnectionTest, RequestsLeaveOnePerCycleInQueueOrder) {
    GameServerPeer peer;
    connectTo(peer);
    Request* first = makeRequest(1);
    Request* second = makeRequest(2);
    connection()->send(first);
    connection()->send(second);
    connection()->send(nullptr);
    EXPECT_EQ(first->retainCount(), 2u);  // the queue holds one
    EXPECT_EQ(connection()->getAllRequest()->count(), 2u);

    // Between the two the I/O thread sleeps a whole cycle (half a second). The
    // kernel's receipt times tell when the client sent each, however late this
    // thread read them; a busy machine can only part them further.
    const std::string a = peer.readFrame();
    const auto firstArrived = peer.lastFrameArrival();
    const std::string b = peer.readFrame();
    const auto secondArrived = peer.lastFrameArrival();
    EXPECT_EQ(a, GameServerPeer::frame(std::string("\0\0\0\x01", 4)));
    EXPECT_EQ(b, GameServerPeer::frame(std::string("\0\0\0\x02", 4)));
    ASSERT_NE(firstArrived.time_since_epoch().count(), 0) << "the kernel gave no receipt time";
    EXPECT_GT(secondArrived - firstArrived, 350ms);

    EXPECT_TRUE(waitUntil([&] { return connection()->getAllRequest()->count() == 0; }));
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    second->release();
}

TEST_F(SocketConnectionTest, ChangesAfterSendDoNotReachTheWire) {
    GameServerPeer peer;
    connectTo(peer);
    Request* request = makeRequest(5);
    connection()->send(request);
    request->setPosition(4);
    request->writeInt(6);
    EXPECT_EQ(peer.readFrame(), GameServerPeer::frame(std::string("\0\0\0\x05", 4)));
    request->release();
}

TEST_F(SocketConnectionTest, CoalescedFramesBecomeOneResponseEach) {
    GameServerPeer peer;
    connectTo(peer);
    const std::string one = GameServerPeer::frame("first");
    const std::string empty = GameServerPeer::frame("");
    const std::string two = GameServerPeer::frame("second");
    ASSERT_TRUE(peer.sendBytes(one + empty + two));
    EXPECT_EQ(takeResponses(3), (std::vector<std::string>{one, empty, two}));

    // The scripts' view: position 0 at the prefix.
    ASSERT_TRUE(peer.sendBytes(GameServerPeer::frame(std::string("\0\x02hi", 4))));
    waitUntil([&] { return connection()->getAllResponse()->count() == 1; });
    auto* response = static_cast<Response*>(connection()->getAllResponse()->objectAtIndex(0));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->readInt(), 4);
    EXPECT_STREQ(response->readUtf8(), "hi");
    EXPECT_EQ(connection()->getSocketState(), kConnectSuccess);
}

TEST_F(SocketConnectionTest, FramesSplitAcrossReadsAreJoined) {
    GameServerPeer peer;
    connectTo(peer);
    const std::string big = GameServerPeer::frame(std::string(5000, 'b'));
    const std::string next = GameServerPeer::frame("next");
    const std::string last = GameServerPeer::frame(std::string(Response::kCapacity - 4, 'L'));
    const std::string stream = big + next + last;
    // Cuts inside a prefix, right after one, inside a body, and at a frame end.
    const size_t cuts[] = {1, 3, 4, 2500, 5004, 5006, 5012, 5013, stream.size()};
    size_t from = 0;
    for (size_t cut : cuts) {
        ASSERT_TRUE(peer.sendBytes(stream.substr(from, cut - from)));
        from = cut;
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_EQ(takeResponses(3), (std::vector<std::string>{big, next, last}));
    EXPECT_EQ(connection()->getSocketState(), kConnectSuccess);
}

// A script reads the replies it was given, answering some of them (send) and
// checking the connection (getSocketState) as it goes, then empties the
// array. A reply that arrived meanwhile must not join the array during that
// walk, or the emptying drops it unread: it joins at the next getAllResponse.
TEST_F(SocketConnectionTest, RepliesDoNotJoinTheArrayWhileAScriptWalksIt) {
    GameServerPeer peer;
    connectTo(peer);
    const std::string first = GameServerPeer::frame("first");
    const std::string second = GameServerPeer::frame("second");
    ASSERT_TRUE(peer.sendBytes(first));
    ASSERT_TRUE(waitUntil([&] { return connection()->getAllResponse()->count() == 1; }));
    CCArray* replies = connection()->getAllResponse();

    // The second reply reaches the client's thread. A beat leaves every cycle,
    // and a cycle sends before it reads: once the beats sent before the reply
    // are drained, the second beat after it left a cycle after the one that
    // read the reply.
    connection()->getHeartBeat()->setPosition(4);
    connection()->getHeartBeat()->writeInt(2);
    connection()->setHeartBeatInterval(1);
    ASSERT_TRUE(peer.sendBytes(second));
    while (!peer.readFrame(std::chrono::milliseconds(0)).empty()) {
    }
    ASSERT_FALSE(peer.readFrame().empty());
    ASSERT_FALSE(peer.readFrame().empty());
    connection()->setHeartBeatInterval(SocketConnection::kNoHeartBeat);

    // The walk.
    Request* answer = makeRequest(1);
    for (unsigned int i = 0; i < replies->count(); ++i) {
        connection()->send(answer);
        EXPECT_EQ(connection()->getSocketState(), kConnectSuccess);
        connection()->getAllRequest();
    }
    EXPECT_EQ(replies->count(), 1u);
    replies->removeAllObjects();
    EXPECT_EQ(takeResponses(1), std::vector<std::string>{second});
    answer->release();
}

TEST_F(SocketConnectionTest, LengthsOutOfRangeEndTheConnection) {
    const std::uint32_t lengths[] = {Response::kCapacity - 3, 0x80000000u, 0xFFFFFFFFu};
    for (std::uint32_t length : lengths) {
        SCOPED_TRACE(length);
        GameServerPeer peer;
        connectTo(peer);
        ASSERT_TRUE(peer.sendBytes(GameServerPeer::frame("good") + GameServerPeer::prefix(length) +
                                   std::string(64, 'x')));
        EXPECT_TRUE(waitUntil([&] { return connection()->getSocketState() == kConnectFail; }));
        EXPECT_TRUE(peer.waitForClose());
        EXPECT_EQ(takeResponses(1, 100ms), std::vector<std::string>{GameServerPeer::frame("good")});
    }
}

TEST_F(SocketConnectionTest, HeartBeat) {
    GameServerPeer peer;
    connectTo(peer);
    Request* beat = connection()->getHeartBeat();
    EXPECT_EQ(beat, connection()->getHeartBeat());
    beat->setPosition(4);
    beat->writeInt(77);
    const std::string beatFrame = GameServerPeer::frame(std::string("\0\0\0\x4D", 4));

    // No periodic beat at the initial interval; startHeartBeat(true) sends one.
    connection()->startHeartBeat(false);
    EXPECT_EQ(peer.readFrame(1200ms), "");
    connection()->startHeartBeat(true);
    EXPECT_EQ(peer.readFrame(), beatFrame);
    EXPECT_EQ(peer.readFrame(1200ms), "");

    // Periodic beats, carrying what the script wrote last.
    beat->setPosition(4);
    beat->writeInt(78);
    const auto start = Clock::now();
    connection()->setHeartBeatInterval(600);
    const std::string firstBeat = peer.readFrame();
    EXPECT_GT(Clock::now() - start, 550ms);
    EXPECT_EQ(firstBeat, GameServerPeer::frame(std::string("\0\0\0\x4E", 4)));
    EXPECT_EQ(peer.readFrame(), firstBeat);

    // A beat the I/O thread was queuing during the call may still leave. A
    // request sent now goes after any beat already queued (the queue keeps its
    // order), and a second one, sent once the first arrived, after a beat that
    // was being queued as the first was sent. After that no beat may come.
    connection()->setHeartBeatInterval(SocketConnection::kNoHeartBeat);
    int lateBeats = 0;
    for (int value : {79, 80}) {
        Request* marker = makeRequest(value);
        connection()->send(marker);
        const std::string markerFrame = GameServerPeer::frame(std::string("\0\0\0", 3) + char(value));
        std::string got = peer.readFrame();
        while (got == firstBeat) {
            ++lateBeats;
            got = peer.readFrame();
        }
        EXPECT_EQ(got, markerFrame);
        marker->release();
    }
    EXPECT_LE(lateBeats, 1);
    EXPECT_EQ(peer.readFrame(1500ms), "");
}

// A periodic beat that falls due behind other requests waits its turn in the
// queue. What leaves is the heartbeat as it stands when the beat leaves: a
// script that rewrote it meanwhile (a fresh counter, a fresh time) must not
// have a stale beat sent in its name.
TEST_F(SocketConnectionTest, AWaitingBeatCarriesTheHeartbeatAsItLeaves) {
    GameServerPeer peer;
    connectTo(peer);
    Request* beat = connection()->getHeartBeat();
    beat->setPosition(4);
    beat->writeInt(0x41);
    const std::string stale = GameServerPeer::frame(std::string("\0\0\0\x41", 4));
    const std::string fresh = GameServerPeer::frame(std::string("\0\0\0\x42", 4));

    // Six requests leave one a cycle; a beat falls due in the first cycle and
    // queues behind them.
    const int kRequests = 6;
    Request* request = makeRequest(7);
    const std::string requestFrame = GameServerPeer::frame(std::string("\0\0\0\x07", 4));
    connection()->setHeartBeatInterval(1);
    for (int i = 0; i < kRequests; ++i) {
        connection()->send(request);
    }
    // Two requests out: the first cycle, and with it its heartbeat step, is over.
    ASSERT_EQ(peer.readFrame(), requestFrame);
    ASSERT_EQ(peer.readFrame(), requestFrame);
    // The new text replaces the old in one step, the beat's length unchanged.
    Request* replacement = makeRequest(0x42);
    beat->writeRequest(replacement);

    int requests = 2;
    int beats = 0;
    while (requests < kRequests || beats == 0) {
        const std::string got = peer.readFrame();
        ASSERT_FALSE(got.empty()) << "after " << requests << " requests and " << beats << " beats";
        if (got == requestFrame) {
            ++requests;
        } else {
            EXPECT_EQ(got, fresh) << (got == stale ? "a stale beat left" : "an unknown frame");
            ++beats;
        }
    }
    connection()->setHeartBeatInterval(SocketConnection::kNoHeartBeat);
    replacement->release();
    request->release();
}

TEST_F(SocketConnectionTest, PeerClosingEndsTheConnectionWithoutSpinning) {
    struct Case {
        const char* name;
        std::string before;  // bytes the peer sends before closing
        bool abort;
    };
    const Case cases[] = {
        {"idle, clean close", "", false},
        {"idle, reset", "", true},
        {"in the middle of a frame", GameServerPeer::frame("0123456789").substr(0, 8), false},
        {"in the middle of a prefix", std::string("\0\0", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServerPeer peer;
        connectTo(peer);
        if (!c.before.empty()) {
            ASSERT_TRUE(peer.sendBytes(c.before));
            std::this_thread::sleep_for(100ms);
        }
        peer.closeClient(c.abort);
        EXPECT_TRUE(waitUntil([&] { return connection()->getSocketState() == kConnectFail; }));
        const double cpuBefore = cpuSeconds();
        std::this_thread::sleep_for(1s);
        EXPECT_LT(cpuSeconds() - cpuBefore, 0.3);
        EXPECT_EQ(connection()->getAllResponse()->count(), 0u);
    }
}

TEST_F(SocketConnectionTest, SendingToAClosedPeerRaisesNoSignal) {
    GameServerPeer peer;
    connectTo(peer);
    peer.closeClient(true);
    Request* request = makeRequest(3);
    for (int i = 0; i < 4; ++i) {
        connection()->send(request);
    }
    EXPECT_TRUE(waitUntil([&] { return connection()->getSocketState() == kConnectFail; }));
    // Still alive: no SIGPIPE. The queued requests stay for a later connect.
    GameServerPeer second;
    connectTo(second);
    EXPECT_FALSE(second.readFrame().empty());
    request->release();
}

TEST_F(SocketConnectionTest, SlowPeerDoesNotStallTheCycle) {
    GameServerPeer peer;
    connectTo(peer);
    const std::string frame = GameServerPeer::frame("a slow frame, held half-way until the requests arrive");
    // The peer stops half-way through its frame and sends the rest only once
    // both requests have come: a cycle that waited for the frame to end would
    // never send them (and the test would fail at the wait's limit).
    ASSERT_TRUE(peer.sendBytes(frame.substr(0, frame.size() / 2)));
    // The first request leaves in a cycle that then reads the half frame: it
    // was there before the request was queued.
    Request* first = makeRequest(41);
    connection()->send(first);
    EXPECT_EQ(peer.readFrame(), GameServerPeer::frame(std::string("\0\0\0\x29", 4)));
    // The second can only leave in a later cycle, with the frame still cut.
    Request* request = makeRequest(42);
    connection()->send(request);
    EXPECT_EQ(peer.readFrame(), GameServerPeer::frame(std::string("\0\0\0\x2A", 4)));
    EXPECT_EQ(connection()->getAllResponse()->count(), 0u);
    ASSERT_TRUE(peer.sendBytes(frame.substr(frame.size() / 2)));
    EXPECT_EQ(takeResponses(1), std::vector<std::string>{frame});
    first->release();
    EXPECT_EQ(connection()->getSocketState(), kConnectSuccess);
    request->release();
}

TEST_F(SocketConnectionTest, ReconnectClosesTheOldSocket) {
    GameServerPeer first;
    connectTo(first);
    GameServerPeer second;
    connectTo(second);
    EXPECT_TRUE(first.waitForClose());
    ASSERT_TRUE(second.sendBytes(GameServerPeer::frame("from the second")));
    EXPECT_EQ(takeResponses(1), std::vector<std::string>{GameServerPeer::frame("from the second")});
}

TEST_F(SocketConnectionTest, DisposeInEveryState) {
    // Never connected.
    connection()->dispose();
    EXPECT_EQ(connection()->getSocketState(), kSocketNone);

    // Connect still in progress: a listener whose backlog is full leaves the
    // handshake unanswered.
    GameServerPeer full(0);
    int blockers[4];
    for (int& fd : blockers) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(full.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(100ms);
    // A dispose that waited the connect out would end no sooner than the
    // connect's own limit, counted from the connect.
    const auto connectStart = Clock::now();
    connection()->connect("127.0.0.1", full.port());
    EXPECT_TRUE(waitUntil([&] { return connection()->getSocketState() >= kConnectWait; }));
    EXPECT_EQ(connection()->getSocketState(), kConnectWait);
    connection()->dispose();
    EXPECT_LT(Clock::now() - connectStart, std::chrono::milliseconds(SocketConnection::kConnectTimeoutMillis))
        << "dispose waited for the connect to time out";
    for (int fd : blockers) {
        ::close(fd);
    }

    // Connect failed.
    connection()->connect("127.0.0.1", closedLoopbackPort());
    waitUntil([&] { return connection()->getSocketState() == kConnectFail; });
    connection()->dispose();

    // Connected, with requests waiting and responses unread.
    GameServerPeer peer;
    connectTo(peer);
    Request* request = makeRequest(9);
    connection()->send(request);
    connection()->send(request);
    ASSERT_TRUE(peer.sendBytes(GameServerPeer::frame("unread")));
    waitUntil([&] { return connection()->getAllResponse()->count() == 1; });
    // The I/O thread is woken from its wait; one that was not would only add
    // half a second, too little to tell from a busy machine, so no clock here.
    connection()->dispose();
    EXPECT_EQ(request->retainCount(), 1u);
    EXPECT_TRUE(peer.waitForClose());
    request->release();

    // A fresh connection afterwards.
    EXPECT_EQ(connection()->getSocketState(), kSocketNone);
    EXPECT_FALSE(connection()->isDispose());
    GameServerPeer again;
    connectTo(again);
}

TEST_F(SocketConnectionTest, GetIp) {
    EXPECT_STREQ(connection()->getIp("localhost"), "127.0.0.1");
    EXPECT_STREQ(connection()->getIp("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(connection()->getIp(nullptr), nullptr);
}

}  // namespace
