// ChannelAccount.h: the distribution channel's account service as the game
// sees it (login view, user centre, update check, and the callbacks through
// which it reports a login or a logout), with the local implementation used
// on Linux.
#ifndef GAME_COMMON_CHANNELACCOUNT_H
#define GAME_COMMON_CHANNELACCOUNT_H

#include <functional>
#include <memory>
#include <string>

class ChannelAccountDelegate {
public:
    virtual ~ChannelAccountDelegate() = default;
    // token is secret: implementations never log it.
    virtual void loginFinished(const std::string& token) = 0;
    virtual void quickLoginFinished(const std::string& token) = 0;
    virtual void userLoggedOut(const std::string& guid) = 0;
    // Reported by the service but of no interest to the game.
    virtual void loginWithPassword(const std::string& account) { (void)account; }
    virtual void backCheck() {}
};

class ChannelAccountService {
public:
    virtual ~ChannelAccountService() = default;

    // The service in use: a LocalChannelAccount unless one was installed.
    static ChannelAccountService* sharedService();
    // Replaces the service in use (tests, another channel); null goes back to
    // a fresh local one on the next sharedService().
    static void setSharedService(std::unique_ptr<ChannelAccountService> service);
    static void purgeSharedService();

    // Not owned.
    void setDelegate(ChannelAccountDelegate* delegate) { m_delegate = delegate; }
    ChannelAccountDelegate* getDelegate() const { return m_delegate; }
    void setLogging(bool on) { m_logging = on; }
    bool isLogging() const { return m_logging; }

    // The delegate hears of the login later, through loginFinished.
    virtual void showLoginView() = 0;
    virtual void showUserCenter() = 0;
    virtual void checkUpdate() = 0;

protected:
    ChannelAccountDelegate* m_delegate = nullptr;
    bool m_logging = false;
};

// The channel on a desktop: there is no login screen, so the token is a
// setting. showLoginView reads it from the environment variable
// GAME_LOGIN_TOKEN, else from the file named by GAME_LOGIN_TOKEN_FILE, else
// from "<XDG config>/<app>/login-token" (first line), and reports it to the
// delegate on the next frame (at once when no director runs). With no token
// configured the login never finishes, as when a player closes the login view.
class LocalChannelAccount : public ChannelAccountService {
public:
    LocalChannelAccount();
    ~LocalChannelAccount() override;

    void showLoginView() override;
    // There is no user centre to show. Its one action that matters, logging
    // out, is what it does when GAME_USER_CENTER_LOGOUT holds a guid (a debug
    // hook); logout() does the same from code.
    void showUserCenter() override;
    void checkUpdate() override;

    // The player logged out in the user centre (a debug or test hook here).
    void logout(const std::string& guid);

    // Reports a login read by showLoginView that is still waiting for its frame.
    void deliverPendingLogin();
    bool hasPendingLogin() const { return m_pending; }

    // The configured token; false when none is set (or the setting is empty).
    static bool readConfiguredToken(std::string* token);

private:
    class FrameHook;
    FrameHook* m_hook;
    bool m_pending;
    std::string m_token;
};

// What the application does with the service's callbacks: a login queues the
// type-21 reply of the utility API; a logout logs and hands over to the
// logout handler (the application shows its alert and ends the process).
class GameAccountDelegate : public ChannelAccountDelegate {
public:
    void loginFinished(const std::string& token) override;
    void quickLoginFinished(const std::string& token) override;
    void userLoggedOut(const std::string& guid) override;

    // Called after a logout has been logged; without one the alert's title is
    // only logged.
    void setLogoutHandler(std::function<void()> handler) { m_logoutHandler = std::move(handler); }

    // The alert shown after a logout, and its one button.
    static const char* const kLogoutAlertTitle;
    static const char* const kLogoutAlertButton;

private:
    std::function<void()> m_logoutHandler;
};

#endif
