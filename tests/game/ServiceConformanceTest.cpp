// ServiceConformanceTest.cpp: the game's network services give the answers
// their callers are promised, against real peers on 127.0.0.1: the heartbeat's
// pace while a script keeps touching its interval.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "GameServerPeer.h"
#include "SocketFixture.h"
#include "network/Request.h"
#include "network/SocketConnection.h"

namespace {

using namespace std::chrono_literals;
typedef std::chrono::steady_clock Clock;

class HeartBeatConformanceTest : public SocketFixture {};

// The interval only says how long after the last beat the next one is due.
// A script that sets it again while beats run (every frame, or on each visit
// to a scene) keeps them going; a beat must not wait for the calls to stop,
// or the server drops a connection that looks idle.
TEST_F(HeartBeatConformanceTest, SettingTheIntervalAgainDoesNotHoldBeatsBack) {
    GameServerPeer peer;
    connectTo(peer);
    Request* beat = connection()->getHeartBeat();
    beat->setPosition(4);
    beat->writeInt(99);
    const std::string beatFrame = GameServerPeer::frame(std::string("\0\0\0\x63", 4));

    struct Case {
        const char* name;
        long first;
        long again;
    };
    // The same value, and a shorter one: both are due as soon as that long
    // has passed since the last beat.
    const Case cases[] = {{"the same interval", 300, 300}, {"a shorter interval", 900, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection()->setHeartBeatInterval(c.first);
        ASSERT_EQ(peer.readFrame(), beatFrame);
        // One beat may have been queued before the first call below; a
        // second one shows that beats go on. The limit only guards beats that
        // never come: with a 300 ms interval one is due every cycle or two.
        const auto giveUp = Clock::now() + 20s;
        int beats = 0;
        while (beats < 2 && Clock::now() < giveUp) {
            connection()->setHeartBeatInterval(c.again);
            const std::string got = peer.readFrame(50ms);
            if (!got.empty()) {
                EXPECT_EQ(got, beatFrame);
                ++beats;
            }
        }
        EXPECT_EQ(beats, 2) << "beats stopped while the interval was set again every 50 ms";
        connection()->setHeartBeatInterval(SocketConnection::kNoHeartBeat);
        // A beat queued as the interval was turned off may still come.
        peer.readFrame(1200ms);
    }
}

}  // namespace
