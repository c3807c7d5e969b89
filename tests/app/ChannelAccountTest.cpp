// ChannelAccountTest.cpp: the local channel account service: where the login
// token comes from, its delivery to the utility API's reply queue, logout,
// and that the token never reaches the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCString.h"
#include "common/ChannelAccount.h"
#include "common/CommonApi.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"

namespace {

// The scheduler carries a login to the delegate; a new timer starts counting
// on its first frame and fires on the next.
void runFrame() {
    for (int i = 0; i < 2; ++i) CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
}

class RecordingDelegate : public ChannelAccountDelegate {
public:
    void loginFinished(const std::string& token) override { logins.push_back(token); }
    void quickLoginFinished(const std::string& token) override { logins.push_back(token); }
    void userLoggedOut(const std::string& guid) override { logouts.push_back(guid); }
    std::vector<std::string> logins;
    std::vector<std::string> logouts;
};

class ChannelAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        CCDirector::sharedDirector();
        unsetenv("GAME_LOGIN_TOKEN");
        char pattern[] = "/tmp/account-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Keep the user's own config out of the test.
        setenv("GAME_LOGIN_TOKEN_FILE", (dir + "/absent").c_str(), 1);
        CommonApi::purgeAsyncResponse();
    }

    void TearDown() override {
        unsetenv("GAME_LOGIN_TOKEN");
        unsetenv("GAME_LOGIN_TOKEN_FILE");
        ChannelAccountService::purgeSharedService();
        CommonApi::purgeAsyncResponse();
        CCPoolManager::sharedPoolManager()->pop();
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string dir;
};

TEST_F(ChannelAccountTest, TokenComesFromTheEnvironmentThenTheFile) {
    std::string token;
    EXPECT_FALSE(LocalChannelAccount::readConfiguredToken(&token));

    const std::string file = dir + "/token";
    std::ofstream(file) << "from-file\r\nsecond line\n";
    setenv("GAME_LOGIN_TOKEN_FILE", file.c_str(), 1);
    ASSERT_TRUE(LocalChannelAccount::readConfiguredToken(&token));
    EXPECT_EQ(token, "from-file");

    setenv("GAME_LOGIN_TOKEN", "from-env", 1);
    ASSERT_TRUE(LocalChannelAccount::readConfiguredToken(&token));
    EXPECT_EQ(token, "from-env");

    // An empty setting is no token.
    setenv("GAME_LOGIN_TOKEN", "", 1);
    std::ofstream(file) << "\n";
    EXPECT_FALSE(LocalChannelAccount::readConfiguredToken(&token));
}

TEST_F(ChannelAccountTest, LoginViewReportsTheTokenToTheDelegateAndLogoutTheGuid) {
    LocalChannelAccount account;
    RecordingDelegate delegate;
    account.setDelegate(&delegate);

    account.showLoginView();  // nothing configured: the login does not finish
    EXPECT_TRUE(delegate.logins.empty());

    setenv("GAME_LOGIN_TOKEN", "secret-42", 1);
    account.showLoginView();
    // The login view answers on a later frame, not inside the script's call.
    EXPECT_TRUE(delegate.logins.empty());
    EXPECT_TRUE(account.hasPendingLogin());
    runFrame();
    ASSERT_EQ(delegate.logins.size(), 1u);
    EXPECT_EQ(delegate.logins[0], "secret-42");
    EXPECT_FALSE(account.hasPendingLogin());
    runFrame();
    EXPECT_EQ(delegate.logins.size(), 1u);

    // An account destroyed with a login pending leaves nothing scheduled behind.
    {
        LocalChannelAccount shortLived;
        shortLived.setDelegate(&delegate);
        shortLived.showLoginView();
    }
    runFrame();
    EXPECT_EQ(delegate.logins.size(), 1u);

    account.showUserCenter();
    account.checkUpdate();
    account.logout("guid-7");
    ASSERT_EQ(delegate.logouts.size(), 1u);
    EXPECT_EQ(delegate.logouts[0], "guid-7");
}

TEST_F(ChannelAccountTest, LoginCommandQueuesTheEscapedTokenAndNeverLogsIt) {
    const std::string token = R"(s3cr"et\token)";
    setenv("GAME_LOGIN_TOKEN", token.c_str(), 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CommonApi::asyncRequest(R"({"type":20})");
    CommonApi::asyncRequest(R"({"type":70})");
    runFrame();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("s3cr"), std::string::npos) << out;
    EXPECT_EQ(err.find("s3cr"), std::string::npos) << err;

    EXPECT_TRUE(ChannelAccountService::sharedService()->isLogging());
    CCArray* replies = CommonApi::getAsyncResponse();
    ASSERT_EQ(replies->count(), 1u);
    EXPECT_STREQ(static_cast<CCString*>(replies->objectAtIndex(0))->getCString(),
                 R"({"type":21,"value":["13","s3cr\"et\\token"]})");
}

TEST_F(ChannelAccountTest, ALogoutLogsAndHandsOverToTheApplication) {
    GameAccountDelegate delegate;
    int handled = 0;
    delegate.setLogoutHandler([&] { ++handled; });
    LocalChannelAccount account;
    account.setDelegate(&delegate);
    account.logout("g-1");
    EXPECT_EQ(handled, 1);

    // A login through the same delegate lands in the reply queue.
    delegate.quickLoginFinished("q");
    ASSERT_EQ(CommonApi::getAsyncResponse()->count(), 1u);
}

class StubService : public ChannelAccountService {
public:
    void showLoginView() override { ++loginViews; }
    void showUserCenter() override { ++userCentres; }
    void checkUpdate() override {}
    int loginViews = 0;
    int userCentres = 0;
};

TEST_F(ChannelAccountTest, AnInstalledServiceReceivesTheAccountCommands) {
    auto stub = std::make_unique<StubService>();
    StubService* s = stub.get();
    ChannelAccountService::setSharedService(std::move(stub));
    CommonApi::asyncRequest(R"({"type":20})");
    CommonApi::asyncRequest(R"({"type":70})");
    CommonApi::asyncRequest(R"({"type":70})");
    EXPECT_EQ(s->loginViews, 1);
    EXPECT_EQ(s->userCentres, 2);
    EXPECT_TRUE(s->isLogging());
}

}  // namespace
