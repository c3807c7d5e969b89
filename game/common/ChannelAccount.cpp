// ChannelAccount.cpp: the local channel account service and the game's
// handling of its callbacks.
#include "ChannelAccount.h"

#include <cstdio>
#include <cstdlib>

#include "CommonApi.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "scheduler/CCScheduler.h"
#include "support/ccFileSystem.h"

namespace {

// Owns the service in use. Replacing or purging it destroys the old one, so pointers from an
// earlier sharedService call must not be kept across that.
std::unique_ptr<ChannelAccountService> s_service;

const char* const kTokenVariable = "GAME_LOGIN_TOKEN";
const char* const kTokenFileVariable = "GAME_LOGIN_TOKEN_FILE";
const char* const kTokenFileName = "login-token";
const char* const kLogoutVariable = "GAME_USER_CENTER_LOGOUT";

}  // namespace

ChannelAccountService* ChannelAccountService::sharedService() {
    // Made on demand, so after a purge or a null setSharedService the next call starts again with
    // a local service that has no delegate.
    if (!s_service) s_service = std::make_unique<LocalChannelAccount>();
    return s_service.get();
}

void ChannelAccountService::setSharedService(std::unique_ptr<ChannelAccountService> service) {
    s_service = std::move(service);
}

void ChannelAccountService::purgeSharedService() { s_service.reset(); }

// Carries a login read by showLoginView to the next frame, as a real login
// view answers after it has been shown, not inside the script's call.
class LocalChannelAccount::FrameHook : public CCObject {
public:
    // The owner is a plain pointer, so the owner must disarm the hook before it goes away.
    explicit FrameHook(LocalChannelAccount* owner) : m_owner(owner), m_scheduler(nullptr) {}

    void arm() {
        CCDirector* director = CCDirector::sharedDirectorIfAny();
        CCScheduler* scheduler = director != nullptr ? director->getScheduler() : nullptr;
        if (scheduler == nullptr) {
            // Without a scheduler no frame would ever come, so the login is delivered inside the
            // call to arm.
            m_owner->deliverPendingLogin();
            return;
        }
        // Drops an earlier schedule, so showing the login view twice in one frame leaves one tick
        // and not two.
        disarm();
        m_scheduler = scheduler;
        // Retained so that disarm can unschedule from this same scheduler, even if the director
        // has let go of it by then.
        m_scheduler->retain();
        // An interval of 0 means every frame; it fires just once because tick disarms itself.
        m_scheduler->scheduleSelector(schedule_selector(FrameHook::tick), this, 0, false);
    }

    // A null m_scheduler means not armed, which makes repeated calls harmless.
    void disarm() {
        if (m_scheduler == nullptr) return;
        m_scheduler->unscheduleSelector(schedule_selector(FrameHook::tick), this);
        m_scheduler->release();
        m_scheduler = nullptr;
    }

    void tick(float) {
        // Unschedule first: the delegate may show the login view again.
        disarm();
        m_owner->deliverPendingLogin();
    }

private:
    LocalChannelAccount* m_owner;
    CCScheduler* m_scheduler;
};

LocalChannelAccount::LocalChannelAccount() : m_hook(new FrameHook(this)), m_pending(false) {}

LocalChannelAccount::~LocalChannelAccount() {
    // Must come before the release: a hook that is still scheduled could tick after its owner is
    // gone.
    m_hook->disarm();
    m_hook->release();
}

bool LocalChannelAccount::readConfiguredToken(std::string* token) {
    std::string value;
    // A variable that is set but empty counts as unset, so the search moves on to the file.
    if (const char* env = std::getenv(kTokenVariable); env != nullptr && *env != '\0') {
        value = env;
    } else {
        std::string path;
        if (const char* file = std::getenv(kTokenFileVariable); file != nullptr && *file != '\0') {
            path = file;
        } else {
            path = ccXdgApplicationDirectory("XDG_CONFIG_HOME", ".config") + kTokenFileName;
        }
        std::FILE* in = CCFileUtils::openRegularFileStream(path);
        if (in == nullptr) return false;
        char* line = nullptr;
        std::size_t capacity = 0;
        // getline allocates the buffer itself, and it has to be freed even when the read fails,
        // which is why free comes before the length check. An empty file gives -1.
        const ssize_t length = getline(&line, &capacity, in);
        std::fclose(in);
        if (length > 0) value.assign(line, static_cast<std::size_t>(length));
        std::free(line);
        if (length <= 0) return false;
        // Strips one line ending of either style: "abc\r\n" becomes "abc". A first line with
        // nothing else on it ends up empty and counts as no token.
        if (value.back() == '\n') value.pop_back();
        if (!value.empty() && value.back() == '\r') value.pop_back();
    }
    if (value.empty()) return false;
    if (token != nullptr) *token = value;
    return true;
}

void LocalChannelAccount::showLoginView() {
    std::string token;
    if (!readConfiguredToken(&token)) {
        CCLog("channel account: no login token configured (set %s, or write it to %s or "
              "<config>/%s); the login view stays open",
              kTokenVariable, kTokenFileVariable, kTokenFileName);
        return;
    }
    if (m_logging) CCLog("channel account: login view shown, login accepted");
    // A second call before the frame arrives replaces the token, so the delegate hears of one
    // login, with the newer token.
    m_token = std::move(token);
    m_pending = true;
    m_hook->arm();
}

void LocalChannelAccount::deliverPendingLogin() {
    // Makes a second delivery do nothing, for example when a caller has already delivered the
    // login by hand before the hook's tick.
    if (!m_pending) return;
    m_pending = false;
    // The token is moved out and the pending state cleared before the delegate is called, so a
    // delegate that shows the login view again can store a new login without this call wiping it.
    const std::string token = std::move(m_token);
    m_token.clear();
    if (m_delegate == nullptr) {
        CCLog("channel account: login finished with no delegate to hear it");
        return;
    }
    m_delegate->loginFinished(token);
}

void LocalChannelAccount::showUserCenter() {
    if (const char* guid = std::getenv(kLogoutVariable); guid != nullptr && *guid != '\0') {
        logout(guid);
        return;
    }
    CCLog("channel account: user centre (nothing to show on this platform)");
}

void LocalChannelAccount::checkUpdate() {
    if (m_logging) CCLog("channel account: the account service is up to date");
}

void LocalChannelAccount::logout(const std::string& guid) {
    // With no delegate set, the logout is dropped without a line.
    if (m_delegate != nullptr) m_delegate->userLoggedOut(guid);
}

const char* const GameAccountDelegate::kLogoutAlertTitle = "切换账号需要重启，请退出游戏";
const char* const GameAccountDelegate::kLogoutAlertButton = "确认";

void GameAccountDelegate::loginFinished(const std::string& token) {
    CommonApi::pushLoginResponse(token);
}

void GameAccountDelegate::quickLoginFinished(const std::string& token) {
    // Ends in the same reply as an ordinary login, so the receiver cannot tell the two apart.
    CommonApi::pushLoginResponse(token);
}

void GameAccountDelegate::userLoggedOut(const std::string& guid) {
    CCLog("用户点击了注销按钮");
    CCLog("guid %s", guid.c_str());
    // Calling an empty std::function would throw, hence the test.
    if (m_logoutHandler) {
        m_logoutHandler();
    } else {
        CCLog("%s", kLogoutAlertTitle);
    }
}
