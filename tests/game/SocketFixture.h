// SocketFixture.h: the game server connection's tests start from here: the
// connection disposed after each test, and a way to connect it to a peer.
#ifndef TESTS_GAME_SOCKETFIXTURE_H
#define TESTS_GAME_SOCKETFIXTURE_H

#include <gtest/gtest.h>

#include "GameServerPeer.h"
#include "base/CCAutoreleasePool.h"
#include "network/Request.h"
#include "network/SocketConnection.h"

class SocketFixture : public testing::Test {
protected:
    void TearDown() override {
        SocketConnection::getInstance()->dispose();
        CCPoolManager::sharedPoolManager()->finalize();
    }

    SocketConnection* connection() { return SocketConnection::getInstance(); }

    // Connects to the peer and accepts on its side.
    void connectTo(GameServerPeer& peer) {
        connection()->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(waitUntil([&] { return connection()->getSocketState() == kConnectSuccess; }))
            << "state " << int(connection()->getSocketState());
        ASSERT_TRUE(peer.accept());
    }

    // A request of one int after the length field.
    static Request* makeRequest(int value) {
        auto* request = new Request();
        request->setPosition(4);
        request->writeInt(value);
        return request;
    }
};

#endif
