#include "CSignalApi.h"

#include <cstdlib>

#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

namespace KesAgoraSig {

using agora_sdk_win::ICallBack;
using KesRtcNet::Account;

namespace {

constexpr int kSdkVersion = 10000;  // 1.0.0
constexpr int kLogoutByCaller = 101;
constexpr int kLogoutNetwork = 102;
constexpr int kLogoutKicked = 103;
constexpr int kLoginBadArgument = 201;
constexpr int kLoginTokenRefused = 204;
constexpr int kLoginUnreachable = 208;
constexpr int kJoinNotLoggedIn = 208;
constexpr int kJoinRefused = 204;
constexpr int kSendFailed = 1;

std::string Text(const char* text, size_t length) {
    // Texts are read up to their terminating zero, bounded by the length.
    if (text == nullptr) {
        return std::string();
    }
    size_t size = 0;
    while (size < length && text[size] != '\0') {
        ++size;
    }
    return std::string(text, size);
}

// An account as a uid: unsigned 32-bit decimal, 0 when it is not one.
uint32_t UidOf(const std::string& account) {
    if (account.empty() || account.size() > 10 ||
        account.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    unsigned long long value = strtoull(account.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

class CSignalApi::CLoginEvents : public KesRtcNet::ILoginSessionEvents {
public:
    explicit CLoginEvents(CSignalApi* api) : m_api(api) {}
    void OnAttempt(int attempt) override {
        m_attempt = attempt;
        Loglane::InfoLog("agora_sig: login attempt %d of %d", attempt, m_api->m_retryCount);
    }
    void OnLoggedIn(int) override { m_api->_OnLoggedIn(); }
    void OnReconnected() override {
        int fd = m_api->m_fd;
        m_api->_Dispatch([fd](ICallBack* callback) { callback->onReconnected(fd); });
    }
    void OnInterrupted() override {
        m_api->_Dispatch([](ICallBack* callback) { callback->onReconnecting(1); });
    }
    void OnLoginFailed(bool refused) override {
        if (!refused) {
            Loglane::InfoLog("agora_sig: login gave up after %d attempts", m_attempt);
        }
        m_api->_OnLoginEnded(refused, false, 0);
    }
    void OnLoggedOut(ELost why) override {
        if (why == ELost::kKicked) {
            Loglane::InfoLog("agora_sig: the account logged in elsewhere");
        } else if (why == ELost::kGaveUp) {
            Loglane::InfoLog("agora_sig: the network stayed away; logged out");
        }
        m_api->_OnLoginEnded(why == ELost::kRefused, true,
                             why == ELost::kKicked ? kLogoutKicked : kLogoutNetwork);
    }
    void OnMessage(const std::string& topic, const std::string& payload) override {
        m_api->_OnPeerMessage(topic, payload);
    }

private:
    CSignalApi* m_api;
    int m_attempt = 0;
};

class CSignalApi::CChannelEvents : public KesRtcNet::IRoomEvents {
public:
    CChannelEvents(CSignalApi* api, std::string channel) : m_api(api), m_channel(std::move(channel)) {}
    void OnRoomJoined(bool again) override {
        if (!again) {
            m_api->_Emit([channel = m_channel](ICallBack* callback) {
                callback->onChannelJoined(channel.c_str(), channel.size());
            });
        }
    }
    void OnRoomRefused(int) override {
        m_api->_Emit([channel = m_channel](ICallBack* callback) {
            callback->onChannelJoinFailed(channel.c_str(), channel.size(), kJoinRefused);
        });
    }
    void OnMemberJoined(const KesRtcNet::Member& member) override {
        m_api->_Emit([account = member.account.account](ICallBack* callback) {
            callback->onChannelUserJoined(account.c_str(), account.size(), UidOf(account));
        });
    }
    void OnMemberLeft(const KesRtcNet::Member& member, bool) override {
        m_api->_Emit([account = member.account.account](ICallBack* callback) {
            callback->onChannelUserLeaved(account.c_str(), account.size(), UidOf(account));
        });
    }
    void OnRoomMessage(const Account& sender, const std::string& text) override {
        // The sender is the topic's sender level, which the broker vouches for.
        m_api->_EmitHere([channel = m_channel, account = sender.account, text](ICallBack* callback) {
            callback->onMessageChannelReceive(channel.c_str(), channel.size(), account.c_str(),
                                              account.size(), UidOf(account), text.c_str(), text.size());
        });
    }

private:
    CSignalApi* m_api;
    std::string m_channel;
};

CSignalApi& CSignalApi::Instance() {
    static CSignalApi instance;
    return instance;
}

CSignalApi::CSignalApi() : m_loop(std::make_unique<KesRtcNet::CTaskLoop>()) {
    m_loginEvents = std::make_unique<CLoginEvents>(this);
    m_session = std::make_unique<KesRtcNet::CLoginSession>(*m_loop, m_loginEvents.get());
}

CSignalApi::~CSignalApi() {
    m_loop->Post([this] {
        _CloseChannel();
        m_session->Close();
    });
    m_loop->Stop();
}

void CSignalApi::_Dispatch(const Call& call) {
    std::lock_guard<std::mutex> dispatch(m_dispatchLock);
    ICallBack* callback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        callback = m_callback;
    }
    if (callback != nullptr) {
        call(callback);
    }
}

void CSignalApi::_Emit(Call call) {
    m_loop->Post([this, call = std::move(call)] { _Dispatch(call); });
}

void CSignalApi::_EmitHere(Call call) {
    m_loop->RunOrPost([this, call = std::move(call)] { _Dispatch(call); });
}

void CSignalApi::setCallback(ICallBack* callback) {
    if (m_loop->IsLoopThread()) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_callback = callback;
        return;
    }
    // Waits for a callback in progress: the old one is never called again
    // once this returns.
    std::lock_guard<std::mutex> dispatch(m_dispatchLock);
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
}

ICallBack* CSignalApi::getCallback() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_callback;
}

Account CSignalApi::_Self() const {
    return Account{KesRtcNet::kServiceAgoraSignal, m_appId, m_account};
}

void CSignalApi::login(const char* appId, size_t appIdLength, const char* account, size_t accountLength,
                       const char* token, size_t tokenLength, uint32_t uid, const char*, size_t,
                       int retryTimeSeconds, int retryCount) {
    std::string app = Text(appId, appIdLength);
    std::string name = Text(account, accountLength);
    std::string credential = Text(token, tokenLength);
    m_loop->Post([this, app, name, credential, uid, retryTimeSeconds, retryCount] {
        _CloseChannel();
        m_session->Close();
        if (app.empty() || name.empty()) {
            Loglane::ErrorLog("agora_sig: login without app id or account");
            _Dispatch([](ICallBack* callback) { callback->onLoginFailed(kLoginBadArgument); });
            return;
        }
        m_appId = app;
        m_account = name;
        m_token = credential;
        m_uid = uid != 0 ? uid : UidOf(name);
        m_retrySeconds = retryTimeSeconds > 0 ? retryTimeSeconds : 30;
        m_retryCount = retryCount > 0 ? retryCount : 1;
        KesRtcNet::LoginSessionConfig config;
        config.client.userName = _Self().UserName();
        // Without a token the application id is the credential.
        config.client.password = m_token.empty() ? m_appId : m_token;
        config.client.loginMarker = true;
        config.filters.push_back(KesRtcNet::PeerTopic(_Self(), m_account, 'm', "+"));
        config.attemptMs = static_cast<uint64_t>(m_retrySeconds) * 1000;
        config.attempts = m_retryCount;
        config.giveUpMs = config.attemptMs * static_cast<uint64_t>(m_retryCount);
        m_session->Start(std::move(config));  // without an address each attempt simply times out
    });
}

void CSignalApi::_OnLoggedIn() {
    int fd = ++m_fd;
    uint32_t uid = m_uid;
    _Dispatch([uid, fd](ICallBack* callback) { callback->onLoginSuccess(uid, fd); });
}

void CSignalApi::_OnLoginEnded(bool refused, bool wasLoggedIn, int logoutReason) {
    if (refused) {
        Loglane::InfoLog("agora_sig: the service refused the login");
    }
    _CloseChannel();
    if (wasLoggedIn) {
        _Dispatch([logoutReason](ICallBack* callback) { callback->onLogout(logoutReason); });
    } else {
        int code = refused ? kLoginTokenRefused : kLoginUnreachable;
        _Dispatch([code](ICallBack* callback) { callback->onLoginFailed(code); });
    }
}

void CSignalApi::_OnPeerMessage(const std::string& topic, const std::string& payload) {
    // kes / s.<app> / u.<me> / m / <sender>
    std::vector<std::string> levels = KesRtcNet::SplitTopic(topic);
    Account sender;
    if (levels.size() != 5 || levels[3] != "m" || !Account::FromUserName(levels[4], sender) ||
        sender.service != KesRtcNet::kServiceAgoraSignal || sender.app != m_appId) {
        Loglane::ErrorLog("agora_sig: a peer message from no account of the application was dropped");
        return;
    }
    if (payload.size() > KesRtcNet::kMaxTextBytes) {
        Loglane::ErrorLog("agora_sig: a peer message of %zu bytes was dropped", payload.size());
        return;
    }
    _Dispatch([account = sender.account, payload](ICallBack* callback) {
        callback->onMessageInstantReceive(account.c_str(), account.size(), UidOf(account), payload.c_str(),
                                          payload.size());
    });
}

void CSignalApi::logout() {
    m_loop->Post([this] {
        bool wasLoggedIn = m_session->IsLoggedIn();
        _CloseChannel();
        m_session->Close();
        if (wasLoggedIn) {
            _Dispatch([](ICallBack* callback) { callback->onLogout(kLogoutByCaller); });
        }
    });
}

void CSignalApi::joinChannel(const char* channelId, size_t length) {
    std::string channel = Text(channelId, length);
    m_loop->Post([this, channel] {
        if (!m_session->IsLoggedIn() || channel.empty()) {
            _Dispatch([channel](ICallBack* callback) {
                callback->onChannelJoinFailed(channel.c_str(), channel.size(), kJoinNotLoggedIn);
            });
            return;
        }
        _CloseChannel();
        auto events = std::make_unique<CChannelEvents>(this, channel);
        auto room = std::make_shared<KesRtcNet::CRoom>(_Self(), m_token.empty() ? m_appId : m_token, channel,
                                                       events.get());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_room = room;
        }
        m_channel = channel;
        m_channelEvents = std::move(events);
        room->Join(m_account);
    });
}

void CSignalApi::leaveChannel(const char* channelId, size_t length) {
    std::string channel = Text(channelId, length);
    m_loop->Post([this, channel] {
        if (!m_room || channel != m_channel) {
            return;
        }
        _CloseChannel();
        _Dispatch([channel](ICallBack* callback) {
            callback->onChannelLeaved(channel.c_str(), channel.size(), 0);
        });
    });
}

void CSignalApi::sendPeerMessage(const char* account, size_t accountLength, uint32_t, const char* message,
                                 size_t messageLength, const char* messageId, size_t messageIdLength) {
    std::string peer = Text(account, accountLength);
    std::string text(message != nullptr ? message : "", message != nullptr ? messageLength : 0);
    std::string id = Text(messageId, messageIdLength);
    if (KesRtcNet::CClient::IsNetworkThread()) {
        // Called from a callback run on a connection's thread, which must
        // stay free to bring the broker's answer: the loop sends it.
        m_loop->Post([this, peer, text, id] {
            sendPeerMessage(peer.c_str(), peer.size(), 0, text.data(), text.size(), id.c_str(), id.size());
        });
        return;
    }
    int result = -1;
    {
        std::string userName = m_session->UserName();
        Account self;
        if (text.size() > KesRtcNet::kMaxTextBytes) {
            Loglane::ErrorLog("agora_sig: a peer message of %zu bytes was refused", text.size());
            result = KesRtcNet::kReasonTooLarge;
        } else if (!userName.empty() && !peer.empty()) {
            Account::FromUserName(userName, self);
            result = m_session->Publish(KesRtcNet::PeerTopic(self, peer, 'm', userName), text);
        }
    }
    _Emit([id, result](ICallBack* callback) {
        if (result >= 0 && result < 128) {
            callback->onMessageSendSuccess(id.c_str(), id.size());
        } else {
            callback->onMessageSendError(id.c_str(), id.size(), result < 0 ? kSendFailed : result);
        }
    });
}

void CSignalApi::sendChannelMessage(const char* channelId, size_t channelLength, const char* message,
                                    size_t messageLength, const char* messageId, size_t messageIdLength) {
    std::string channel = Text(channelId, channelLength);
    std::string text(message != nullptr ? message : "", message != nullptr ? messageLength : 0);
    std::string id = Text(messageId, messageIdLength);
    if (KesRtcNet::CClient::IsNetworkThread()) {
        // As for a peer message: the connection's thread must stay free.
        m_loop->Post([this, channel, text, id] {
            sendChannelMessage(channel.c_str(), channel.size(), text.data(), text.size(), id.c_str(),
                               id.size());
        });
        return;
    }
    int result = -1;
    {
        std::lock_guard<std::mutex> sending(m_sendLock);
        std::shared_ptr<KesRtcNet::CRoom> room;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            room = m_room;
        }
        if (room && room->Name() == channel) {
            result = room->SendMessage(text);
        }
    }
    _Emit([id, result](ICallBack* callback) {
        if (result >= 0 && result < 128) {
            callback->onMessageSendSuccess(id.c_str(), id.size());
        } else {
            callback->onMessageSendError(id.c_str(), id.size(), result < 0 ? kSendFailed : result);
        }
    });
}

int CSignalApi::getSdkVersion() {
    return kSdkVersion;
}

void CSignalApi::_CloseChannel() {
    std::shared_ptr<KesRtcNet::CRoom> room;
    {
        std::lock_guard<std::mutex> sending(m_sendLock);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            room = std::move(m_room);
            m_room.reset();
        }
        if (room) {
            room->Leave();
        }
    }
    room.reset();
    m_channelEvents.reset();
    m_channel.clear();
}

}  // namespace KesAgoraSig

agora_sdk_win::IAgoraAPI* getAgoraSDKInstanceWin(const char*, int) {
    return &KesAgoraSig::CSignalApi::Instance();
}
