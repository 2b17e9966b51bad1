#include "CSignalApi.h"

#include <cstdlib>

#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

namespace KesAgoraSig {

using agora_sdk_win::ICallBack;
using KesRtcNet::SAccount;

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
    if (account.empty() || account.size() > 10 || account.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    unsigned long long value = strtoull(account.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

class CSignalApi::CLoginEvents : public KesRtcNet::IClientEvents {
public:
    CLoginEvents(CSignalApi* api, uint64_t generation, KesRtcNet::CTaskLoop* loop)
        : m_api(api), m_generation(generation), m_loop(loop) {}
    void OnConnected(bool again) override {
        m_loop->Post([api = m_api, g = m_generation, again] { api->_OnConnected(g, again); });
    }
    void OnRefused(int reason) override {
        m_loop->Post([api = m_api, g = m_generation, reason] { api->_OnRefused(g, reason); });
    }
    void OnInterrupted() override {
        m_loop->Post([api = m_api, g = m_generation] { api->_OnInterrupted(g); });
    }
    void OnKicked() override {
        m_loop->Post([api = m_api, g = m_generation] { api->_OnKicked(g); });
    }
    void OnMessage(const std::string& topic, const std::string& payload, bool retained) override {
        if (retained) {
            return;  // messages are never kept by the broker; a retained one is not ours
        }
        m_loop->Post([api = m_api, g = m_generation, topic, payload] { api->_OnPeerMessage(g, topic, payload); });
    }

private:
    CSignalApi* m_api;
    uint64_t m_generation;
    KesRtcNet::CTaskLoop* m_loop;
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
    void OnMemberJoined(const KesRtcNet::SMember& member) override {
        m_api->_Emit([account = member.account.account](ICallBack* callback) {
            callback->onChannelUserJoined(account.c_str(), account.size(), UidOf(account));
        });
    }
    void OnMemberLeft(const KesRtcNet::SMember& member, bool) override {
        m_api->_Emit([account = member.account.account](ICallBack* callback) {
            callback->onChannelUserLeaved(account.c_str(), account.size(), UidOf(account));
        });
    }
    void OnRoomMessage(const SAccount& sender, const std::string& text) override {
        // The sender is the topic's sender level, which the broker vouches for.
        m_api->_Emit([channel = m_channel, account = sender.account, text](ICallBack* callback) {
            callback->onMessageChannelReceive(channel.c_str(), channel.size(), account.c_str(), account.size(),
                                              UidOf(account), text.c_str(), text.size());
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

CSignalApi::CSignalApi() : m_loop(std::make_unique<KesRtcNet::CTaskLoop>()) {}

CSignalApi::~CSignalApi() {
    m_loop->Post([this] {
        _CancelTimers();
        _CloseChannel();
        _CloseLogin();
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

SAccount CSignalApi::_Self() const {
    return SAccount{KesRtcNet::kServiceAgoraSignal, m_appId, m_account};
}

void CSignalApi::login(const char* appId, size_t appIdLength, const char* account, size_t accountLength,
                       const char* token, size_t tokenLength, uint32_t uid, const char*, size_t,
                       int retryTimeSeconds, int retryCount) {
    std::string app = Text(appId, appIdLength);
    std::string name = Text(account, accountLength);
    std::string credential = Text(token, tokenLength);
    m_loop->Post([this, app, name, credential, uid, retryTimeSeconds, retryCount] {
        _CancelTimers();
        _CloseChannel();
        _CloseLogin();
        m_loggedIn = false;
        ++m_generation;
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
        m_attempt = 0;
        _StartAttempt();
    });
}

void CSignalApi::_StartAttempt() {
    ++m_attempt;
    Loglane::InfoLog("agora_sig: login attempt %d of %d", m_attempt, m_retryCount);
    KesRtcNet::SClientConfig config;
    config.userName = _Self().UserName();
    // Without a token the application id is the credential.
    config.password = m_token.empty() ? m_appId : m_token;
    config.loginMarker = true;
    auto events = std::make_unique<CLoginEvents>(this, m_generation, m_loop.get());
    auto client = std::make_shared<KesRtcNet::CClient>(config, events.get());
    client->Subscribe(KesRtcNet::PeerTopic(_Self(), m_account, 'm', "+"));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_client = client;
    }
    m_loginEvents = std::move(events);
    client->Open();  // without an address the attempt simply times out
    uint64_t generation = m_generation;
    m_attemptTimer = m_loop->PostAt(KesClock::NowMs() + static_cast<uint64_t>(m_retrySeconds) * 1000,
                                    [this, generation] { _OnAttemptTimeout(generation); });
}

void CSignalApi::_OnAttemptTimeout(uint64_t generation) {
    m_attemptTimer = 0;
    if (generation != m_generation || m_loggedIn) {
        return;
    }
    _CloseLogin();
    if (m_attempt < m_retryCount) {
        _StartAttempt();
        return;
    }
    Loglane::InfoLog("agora_sig: login gave up after %d attempts", m_attempt);
    ++m_generation;
    _Dispatch([](ICallBack* callback) { callback->onLoginFailed(kLoginUnreachable); });
}

void CSignalApi::_OnConnected(uint64_t generation, bool again) {
    if (generation != m_generation) {
        return;
    }
    if (!m_loggedIn) {
        if (m_attemptTimer != 0) {
            m_loop->Cancel(m_attemptTimer);
            m_attemptTimer = 0;
        }
        m_loggedIn = true;
        int fd = ++m_fd;
        uint32_t uid = m_uid;
        _Dispatch([uid, fd](ICallBack* callback) { callback->onLoginSuccess(uid, fd); });
        return;
    }
    if (again) {
        if (m_giveUpTimer != 0) {
            m_loop->Cancel(m_giveUpTimer);
            m_giveUpTimer = 0;
        }
        int fd = m_fd;
        _Dispatch([fd](ICallBack* callback) { callback->onReconnected(fd); });
    }
}

void CSignalApi::_OnRefused(uint64_t generation, int reason) {
    if (generation != m_generation) {
        return;
    }
    Loglane::InfoLog("agora_sig: the service refused the login (%d)", reason);
    bool wasLoggedIn = m_loggedIn;
    _CancelTimers();
    _CloseChannel();
    _CloseLogin();
    m_loggedIn = false;
    ++m_generation;
    if (wasLoggedIn) {
        _Dispatch([](ICallBack* callback) { callback->onLogout(kLogoutNetwork); });
    } else {
        _Dispatch([](ICallBack* callback) { callback->onLoginFailed(kLoginTokenRefused); });
    }
}

void CSignalApi::_OnInterrupted(uint64_t generation) {
    if (generation != m_generation || !m_loggedIn) {
        return;
    }
    _Dispatch([](ICallBack* callback) { callback->onReconnecting(1); });
    if (m_giveUpTimer == 0) {
        uint64_t span = static_cast<uint64_t>(m_retrySeconds) * 1000 * static_cast<uint64_t>(m_retryCount);
        m_giveUpTimer = m_loop->PostAt(KesClock::NowMs() + span, [this, generation] { _OnGiveUp(generation); });
    }
}

void CSignalApi::_OnGiveUp(uint64_t generation) {
    m_giveUpTimer = 0;
    if (generation != m_generation || !m_loggedIn) {
        return;
    }
    Loglane::InfoLog("agora_sig: the network stayed away; logged out");
    _CancelTimers();
    _CloseChannel();
    _CloseLogin();
    m_loggedIn = false;
    ++m_generation;
    _Dispatch([](ICallBack* callback) { callback->onLogout(kLogoutNetwork); });
}

void CSignalApi::_OnKicked(uint64_t generation) {
    if (generation != m_generation) {
        return;
    }
    Loglane::InfoLog("agora_sig: the account logged in elsewhere");
    _CancelTimers();
    _CloseChannel();
    _CloseLogin();
    m_loggedIn = false;
    ++m_generation;
    _Dispatch([](ICallBack* callback) { callback->onLogout(kLogoutKicked); });
}

void CSignalApi::_OnPeerMessage(uint64_t generation, const std::string& topic, const std::string& payload) {
    if (generation != m_generation || !m_loggedIn) {
        return;
    }
    // kes / s.<app> / u.<me> / m / <sender>
    std::vector<std::string> levels = KesRtcNet::SplitTopic(topic);
    SAccount sender;
    if (levels.size() != 5 || levels[3] != "m" || !SAccount::FromUserName(levels[4], sender) ||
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
        bool wasLoggedIn = m_loggedIn;
        _CancelTimers();
        _CloseChannel();
        _CloseLogin();
        m_loggedIn = false;
        ++m_generation;
        if (wasLoggedIn) {
            _Dispatch([](ICallBack* callback) { callback->onLogout(kLogoutByCaller); });
        }
    });
}

void CSignalApi::joinChannel(const char* channelId, size_t length) {
    std::string channel = Text(channelId, length);
    m_loop->Post([this, channel] {
        if (!m_loggedIn || channel.empty()) {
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
        _Dispatch([channel](ICallBack* callback) { callback->onChannelLeaved(channel.c_str(), channel.size(), 0); });
    });
}

void CSignalApi::sendPeerMessage(const char* account, size_t accountLength, uint32_t, const char* message,
                                 size_t messageLength, const char* messageId, size_t messageIdLength) {
    std::string peer = Text(account, accountLength);
    std::string text(message != nullptr ? message : "", message != nullptr ? messageLength : 0);
    std::string id = Text(messageId, messageIdLength);
    int result = -1;
    {
        std::lock_guard<std::mutex> sending(m_sendLock);
        std::shared_ptr<KesRtcNet::CClient> client;
        SAccount self;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            client = m_client;
        }
        if (text.size() > KesRtcNet::kMaxTextBytes) {
            Loglane::ErrorLog("agora_sig: a peer message of %zu bytes was refused", text.size());
            result = KesRtcNet::kReasonTooLarge;
        } else if (client && !peer.empty()) {
            SAccount::FromUserName(client->Config().userName, self);
            result = client->Publish(KesRtcNet::PeerTopic(self, peer, 'm', client->Config().userName), text, false);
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

void CSignalApi::_CancelTimers() {
    if (m_attemptTimer != 0) {
        m_loop->Cancel(m_attemptTimer);
        m_attemptTimer = 0;
    }
    if (m_giveUpTimer != 0) {
        m_loop->Cancel(m_giveUpTimer);
        m_giveUpTimer = 0;
    }
}

void CSignalApi::_CloseLogin() {
    std::shared_ptr<KesRtcNet::CClient> client;
    {
        std::lock_guard<std::mutex> sending(m_sendLock);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            client = std::move(m_client);
            m_client.reset();
        }
        if (client) {
            client->Close();
        }
    }
    client.reset();
    m_loginEvents.reset();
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
