// DownloadFixture.h: the hot-update client, a temporary folder to download into
// and the content a test server serves, for the download tests.
#ifndef TESTS_GAME_DOWNLOADFIXTURE_H
#define TESTS_GAME_DOWNLOADFIXTURE_H

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "base/CCAutoreleasePool.h"
#include "update/VersionUpdate.h"

class DownloadFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { bypassProxies(); }

    void SetUp() override {
        ASSERT_FALSE(m_temp.path().empty());
        m_update = VersionUpdate::create();
        m_file = m_temp.path() + "/download.bin";
    }

    void TearDown() override { CCPoolManager::sharedPoolManager()->finalize(); }

    // Waits for the worker to finish; returns the final state. The limit only
    // guards a worker that never ends (a sanitized one on a busy machine may
    // take seconds).
    signed char finish(std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        signed char state = m_update->getState();
        while ((state == kUpdateNone || state == kUpdateProgress) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state = m_update->getState();
        }
        return state;
    }

    TempFolder m_temp;
    VersionUpdate* m_update = nullptr;
    std::string m_file;
    const std::string m_remote = remoteFile(1000);
};

#endif
