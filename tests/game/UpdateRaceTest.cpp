// UpdateRaceTest.cpp: the hot-update client's worker thread and the scripts
// that poll it. A script that sees the end of a download or unpack acts at
// once; the worker must be done by then.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "HttpTestServer.h"
#include "ZipWriter.h"
#include "platform/CCFileUtils.h"
#include "update/PackageInstaller.h"
#include "update/VersionUpdate.h"

namespace {

class UpdateRaceTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        m_savedPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        m_updateDir = m_temp.path() + "/update/";
        ASSERT_TRUE(makeDirs(m_updateDir));
        m_update->setFirstSearchPath(m_updateDir);
        m_zip = m_temp.path() + "/package.zip";
        ASSERT_TRUE(writeZip(m_zip, {{"script/", ""}, {"script/Main.lua", "return 'updated'"}}));
        m_server.setFile("/file.bin", m_remote);
    }

    void TearDown() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        DownloadFixture::TearDown();
    }

    // Polls as a script's update function does, as fast as it can: the state
    // once the worker has given its result. The limit only guards a worker
    // that never ends.
    signed char pollUntilEnded() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        signed char state = m_update->getState();
        while ((state == kUpdateNone || state == kUpdateProgress) && std::chrono::steady_clock::now() < deadline) {
            state = m_update->getState();
        }
        return state;
    }

    HttpTestServer m_server;
    std::vector<std::string> m_savedPaths;
    std::string m_updateDir;
    std::string m_zip;
};

// The script resets the state the moment it sees the result, as one that
// tries again does: the reset is never refused as if the worker still ran.
TEST_F(UpdateRaceTest, TheEndAScriptSeesIsTheWorkersEnd) {
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);
    const std::string wrong(64, '0');
    const std::string url = m_server.url("/file.bin");
    struct Case {
        const char* name;
        int rounds;
        signed char result;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"an unpack that fails its check", 3000, kUpdateFail,
         [&] { m_update->uncompress(m_zip.c_str(), wrong.c_str()); }},
        {"an unpack that installs", 200, kUpdateSuccess, [&] { m_update->uncompress(m_zip.c_str(), digest.c_str()); }},
        {"a download", 200, kUpdateSuccess,
         [&] { m_update->downloadAssertFile(url.c_str(), 5, m_file.c_str(), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int refused = 0;
        for (int round = 0; round < c.rounds; ++round) {
            c.start();
            ASSERT_EQ(pollUntilEnded(), c.result) << "round " << round;
            m_update->resetState();
            if (m_update->getState() != kUpdateNone) ++refused;
        }
        EXPECT_EQ(refused, 0) << "resets refused after the result was seen, of " << c.rounds;
    }
}

}  // namespace
