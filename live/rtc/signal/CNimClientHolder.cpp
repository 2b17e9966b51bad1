#include "CNimClientHolder.h"

#include "CAppPaths.h"
#include "KesClock.h"
#include "Loglane.h"
#include "StringHelper.h"

namespace {

constexpr uint64_t kLogoutWaitMs = 5000;

}  // namespace

CNimClientHolder& CNimClientHolder::Instance() {
    static CNimClientHolder* holder = new CNimClientHolder();
    return *holder;
}

template <typename F>
void CNimClientHolder::_ForEach(F call) {
    std::lock_guard<std::mutex> dispatch(m_dispatch);
    std::set<INimClientEvents*> channels;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        channels = m_channels;
    }
    for (INimClientEvents* channel : channels) {
        call(channel);
    }
}

bool CNimClientHolder::Acquire(INimClientEvents* channel, const std::string& appKey,
                               const std::string& dbKey) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_initialised) {
            m_channels.insert(channel);
            return true;
        }
    }
    std::string dataDir = UnicodeToUtf8(CAppPaths::GetInstance().GetExeDir()) + "/Logs";
    Loglane::InfoLog("CNimClientHolder::Acquire data folder %s", dataDir.c_str());
    nim::SDKConfig config;
    config.database_encrypt_key_ = dbKey;
    if (!nim::Client::Init(appKey, dataDir, "", config)) {
        Loglane::ErrorLog("CNimClientHolder::Acquire: the IM client could not be initialised");
        return false;
    }
    nim_chatroom::ChatRoom::Init("");
    nim_http::Init();
    nim::Client::RegKickoutCb([this](const nim::KickoutRes& result) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_loggedIn = false;
        }
        _ForEach([&](INimClientEvents* c) { c->OnNimKickout(result); });
    });
    nim::Client::RegDisconnectCb([this] { _ForEach([](INimClientEvents* c) { c->OnNimDisconnect(); }); });
    nim::Client::RegAutoReloginCb([this](const nim::LoginRes& result) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_loggedIn =
                result.res_code_ == nim::kNIMResSuccess && result.login_step_ == nim::kNIMLoginStepLogin;
        }
        _ForEach([&](INimClientEvents* c) { c->OnNimRelogin(result); });
    });
    std::lock_guard<std::mutex> guard(m_lock);
    m_initialised = true;
    m_channels.insert(channel);
    return true;
}

bool CNimClientHolder::Login(INimClientEvents* channel, const std::string& appKey, const std::string& account,
                             const std::string& token) {
    if (appKey.empty() || account.empty() || token.empty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_loggedIn && m_account == account) {
            // Already in: this channel's login succeeds at once.
        } else if (m_loggingIn && m_account == account) {
            m_waiting.insert(channel);
            return true;
        } else {
            m_loggingIn = true;
            m_loggedIn = false;
            m_account = account;
            m_waiting.insert(channel);
            channel = nullptr;
        }
    }
    if (channel != nullptr) {
        nim::LoginRes result;
        result.res_code_ = nim::kNIMResSuccess;
        result.login_step_ = nim::kNIMLoginStepLogin;
        std::lock_guard<std::mutex> dispatch(m_dispatch);
        channel->OnNimLogin(result);
        return true;
    }
    if (!nim::Client::Login(appKey, account, token,
                            [this](const nim::LoginRes& result) { _OnLogin(result); })) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_loggingIn = false;
        m_waiting.clear();
        return false;
    }
    return true;
}

void CNimClientHolder::_OnLogin(const nim::LoginRes& result) {
    bool last = result.res_code_ != nim::kNIMResSuccess || result.login_step_ == nim::kNIMLoginStepLogin;
    std::lock_guard<std::mutex> dispatch(m_dispatch);
    std::set<INimClientEvents*> waiting;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        waiting = m_waiting;
        if (last) {
            m_waiting.clear();
            m_loggingIn = false;
            m_loggedIn = result.res_code_ == nim::kNIMResSuccess;
        }
        for (auto it = waiting.begin(); it != waiting.end();) {
            it = m_channels.count(*it) != 0 ? std::next(it) : waiting.erase(it);
        }
    }
    for (INimClientEvents* channel : waiting) {
        channel->OnNimLogin(result);
    }
}

void CNimClientHolder::Relogin() {
    nim::Client::Relogin();
}

int CNimClientHolder::Users() {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_channels.size());
}

void CNimClientHolder::Release(INimClientEvents* channel, const std::function<void(int)>& onLogout) {
    {
        std::lock_guard<std::mutex> dispatch(m_dispatch);
        std::lock_guard<std::mutex> guard(m_lock);
        m_channels.erase(channel);
        m_waiting.erase(channel);
        if (!m_channels.empty() || !m_initialised) {
            return;
        }
        m_initialised = false;
        m_loggedIn = false;
        m_loggingIn = false;
        m_account.clear();
    }
    auto done = std::make_shared<bool>(false);
    nim::Client::Logout(nim::kNIMLogoutAppExit, [this, done, onLogout](int code) {
        if (onLogout) {
            onLogout(code);
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            *done = true;
        }
        m_changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_changed.wait_for(guard, KesClock::ToReal(kLogoutWaitMs), [&] { return *done; })) {
            Loglane::ErrorLog("CNimClientHolder::Release: no logout answer; cleaning up all the same");
        }
    }
    nim::Client::RegKickoutCb(nullptr);
    nim::Client::RegDisconnectCb(nullptr);
    nim::Client::RegAutoReloginCb(nullptr);
    nim_http::Uninit();
    nim_chatroom::ChatRoom::Cleanup();
    nim::Client::Cleanup();
}
