// SocketBadPeerTest.cpp: the game server connection against hostile peers on
// 127.0.0.1: a peer that streams frames faster than the scripts take them, one
// that never reads, one that half-closes, and disposes and reconnects that
// land while bytes are moving.
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "GameServerPeer.h"
#include "LoopbackSocket.h"
#include "SocketFixture.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "network/Request.h"
#include "network/Response.h"
#include "network/SocketConnection.h"
#include "support/HeapInUse.h"

namespace {

using namespace std::chrono_literals;

// Sends the frame to the client, back to back, until stopped or the client
// goes away.
class FrameStream {
public:
    FrameStream(GameServerPeer& peer, const std::string& frame)
        : m_stop(false), m_thread([this, &peer, frame] {
              std::string batch;
              while (batch.size() < 256 * 1024) {
                  batch += frame;
              }
              while (!m_stop && peer.sendBytes(batch)) {
              }
          }) {}
    // The client must be gone first (disposed), or the send may never end.
    void join() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop;
    std::thread m_thread;
};

// The client's socket to the peer on port, among this process's descriptors;
// -1 when there is none.
int clientSocketTo(unsigned short port) {
    DIR* fds = opendir("/proc/self/fd");
    int found = -1;
    while (dirent* entry = fds ? readdir(fds) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in address;
        socklen_t length = sizeof address;
        if (entry->d_name[0] != '.' &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            found = fd;
        }
    }
    if (fds != nullptr) {
        closedir(fds);
    }
    return found;
}

class SocketBadPeerTest : public SocketFixture {};

// A cycle reads 4,096 bytes, plus what completes the frame that read cut: a
// peer streaming frames back to back is not read for the whole cycle.
TEST_F(SocketBadPeerTest, StreamedFramesAreTakenAtTheCyclesPace) {
    const size_t kRead = 4096;
    // The largest frame, one just below it (never aligned with a read), and a
    // small one that every read cuts.
    const size_t bodies[] = {Response::kCapacity - 4, Response::kCapacity - 5, 1000};
    for (size_t body : bodies) {
        SCOPED_TRACE(body);
        GameServerPeer peer;
        connectTo(peer);
        const size_t frameSize = body + 4;
        // The most frames one cycle can complete: those in its first read, the
        // cut one, and those in the read that completes it.
        const size_t perCycle = (2 * kRead + frameSize) / frameSize + 1;

        // The requests leave one per cycle: they count the cycles.
        Request* tick = makeRequest(1);
        for (int i = 0; i < 8; ++i) {
            connection()->send(tick);
        }
        FrameStream stream(peer, GameServerPeer::frame(std::string(body, 'f')));
        const std::string tickFrame = GameServerPeer::frame(std::string("\0\0\0\x01", 4));
        ASSERT_EQ(peer.readFrame(), tickFrame);
        const unsigned int atFirst = connection()->getAllResponse()->count();
        // A count taken before the fourth request left spans the receive steps
        // of at most three cycles.
        int ticks = 1;
        unsigned int beforeFourth = atFirst;
        while (ticks < 4) {
            const unsigned int count = connection()->getAllResponse()->count();
            while (!peer.readFrame(1ms).empty()) {
                ++ticks;
            }
            if (ticks < 4) {
                beforeFourth = count;
            }
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_LE(beforeFourth - atFirst, 3 * perCycle);
        EXPECT_EQ(connection()->getSocketState(), kConnectSuccess);
        connection()->dispose();
        stream.join();
        tick->release();
    }
}

// A peer that stops reading holds back every byte the client sends once the
// kernel's buffers are full. The heartbeat falls due each interval all the
// same: what the client keeps of it must not grow with the time the peer
// stays silent (a game left running for hours). Once the peer reads again, a
// request sent meanwhile arrives after the beats held back: it counts them.
TEST_F(SocketBadPeerTest, APeerThatNeverReadsDoesNotPileUpHeartbeats) {
    // A cycle held up by a full socket lasts two periods (the wait for the
    // socket, then the sleep): a beat falls due every second or sooner.
    const int kSilenceSeconds = 12;
    GameServerPeer peer;
    peer.setReceiveBufferSize(1);  // the kernel's least
    connectTo(peer);
    const int client = clientSocketTo(peer.port());
    ASSERT_GE(client, 0);
    const int least = 1;
    ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_SNDBUF, &least, sizeof least), 0);

    // The largest beat, due at every cycle.
    Request* beat = connection()->getHeartBeat();
    beat->setPosition(4);
    const std::string text(Request::kCapacity - 6, 'b');
    ASSERT_TRUE(beat->writeUtf8(text.c_str(), static_cast<int>(text.size())));
    const std::string beatFrame = GameServerPeer::frame(std::string("\x07\xFA", 2) + text);
    connection()->setHeartBeatInterval(1);
    std::this_thread::sleep_for(std::chrono::seconds(kSilenceSeconds));

    Request* marker = makeRequest(5);
    connection()->send(marker);
    int beats = 0;
    std::string got = peer.readFrame();
    while (got == beatFrame) {
        ++beats;
        got = peer.readFrame();
    }
    EXPECT_EQ(got, GameServerPeer::frame(std::string("\0\0\0\x05", 4)));
    // What the kernel's buffers held, the beat being sent and one waiting;
    // one more for each second of the silence, at least, if they piled up.
    EXPECT_LT(beats, kSilenceSeconds * 2 / 3) << beats << " beats held back";
    EXPECT_EQ(connection()->getSocketState(), kConnectSuccess);
    marker->release();
}

// Empty frames are the cheapest a peer can send: 4 bytes each, a thousand in
// one read. What the client keeps of each must be of the frame's size, not a
// buffer as large as the largest frame (that held some 20 KB for each 4 bytes
// received: a peer sending nothing but prefixes filled the memory at tens of
// megabytes a second while a scene did not take the replies).
TEST_F(SocketBadPeerTest, AResponseHoldsWhatItsFrameHolds) {
    const size_t kFrames = 1000;
    GameServerPeer peer;
    connectTo(peer);
    const size_t before = heapBytesInUse();
    std::string frames;
    for (size_t i = 0; i < kFrames; ++i) {
        frames += GameServerPeer::frame("");
    }
    ASSERT_TRUE(peer.sendBytes(frames));
    ASSERT_TRUE(waitUntil([&] { return connection()->getAllResponse()->count() >= kFrames; }));
    const size_t held = heapBytesInUse() - before;
    // A Response, its four bytes and its place in the array.
    EXPECT_LT(held / kFrames, 1024u) << held << " bytes held for " << kFrames << " empty frames";
    auto* last = static_cast<Response*>(connection()->getAllResponse()->objectAtIndex(kFrames - 1));
    EXPECT_EQ(last->getLength(), 4);
    EXPECT_EQ(last->readInt(), 0);
}

}  // namespace
