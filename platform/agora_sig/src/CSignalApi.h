// The signalling SDK behind IAgoraAPI, over the rtcnet core: a login
// connection of the account (with the login marker, so that a second login
// elsewhere kicks this one), one room per joined channel, peer messages on
// the account's peer scope. Every callback runs on the SDK's one thread;
// sends run on the caller's thread and report there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "CClient.h"
#include "CLoginSession.h"
#include "CRoom.h"
#include "CTaskLoop.h"
#include "IAgoraSignal.h"

namespace KesAgoraSig {

class CSignalApi : public agora_sdk_win::IAgoraAPI {
public:
    static CSignalApi& Instance();

    void setCallback(agora_sdk_win::ICallBack* callback) override;
    agora_sdk_win::ICallBack* getCallback() override;
    void login(const char* appId, size_t appIdLength, const char* account, size_t accountLength,
               const char* token, size_t tokenLength, uint32_t uid, const char* deviceId,
               size_t deviceIdLength, int retryTimeSeconds, int retryCount) override;
    void logout() override;
    void joinChannel(const char* channelId, size_t length) override;
    void leaveChannel(const char* channelId, size_t length) override;
    void sendPeerMessage(const char* account, size_t accountLength, uint32_t uid, const char* message,
                         size_t messageLength, const char* messageId, size_t messageIdLength) override;
    void sendChannelMessage(const char* channelId, size_t channelLength, const char* message,
                            size_t messageLength, const char* messageId, size_t messageIdLength) override;
    int getSdkVersion() override;

    CSignalApi();
    ~CSignalApi() override;

private:
    class CLoginEvents;
    class CChannelEvents;
    using Call = std::function<void(agora_sdk_win::ICallBack*)>;

    // Runs `call` on the SDK thread with the callback of that moment.
    void _Emit(Call call);
    // A received message: run on the connection's thread when the loop is
    // idle (one hand-over less), in order with what _Emit queued before.
    void _EmitHere(Call call);
    void _Dispatch(const Call& call);

    // SDK thread.
    void _OnLoggedIn();
    void _OnLoginEnded(bool refused, bool wasLoggedIn, int logoutReason);
    void _OnPeerMessage(const std::string& topic, const std::string& payload);
    void _CloseChannel();

    KesRtcNet::Account _Self() const;

    std::mutex m_dispatchLock;  // held while a callback runs
    std::mutex m_lock;          // the callback and the connections' pointers
    // Held while a send uses a connection and while the SDK thread closes
    // one, so that no send meets a connection being torn down.
    std::mutex m_sendLock;
    agora_sdk_win::ICallBack* m_callback = nullptr;

    // SDK thread only, except the pointers read under m_lock by sends.
    std::string m_appId, m_account, m_token;
    uint32_t m_uid = 0;
    int m_retrySeconds = 30;
    int m_retryCount = 3;
    int m_fd = 0;
    std::unique_ptr<CLoginEvents> m_loginEvents;
    // The login's life cycle on m_loop; goes after the loop's thread ended.
    std::unique_ptr<KesRtcNet::CLoginSession> m_session;
    std::string m_channel;
    std::unique_ptr<CChannelEvents> m_channelEvents;
    std::shared_ptr<KesRtcNet::CRoom> m_room;

    // Last: its thread ends before the members above go.
    std::unique_ptr<KesRtcNet::CTaskLoop> m_loop;
};

}  // namespace KesAgoraSig
