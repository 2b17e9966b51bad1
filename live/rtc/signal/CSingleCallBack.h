// The signalling SDK's callback object: turns the SDK's callbacks into the
// signalling events (signal type 0) with their heap records.
#pragma once

#include <atomic>
#include <cstdint>

#include "IAgoraSignal.h"
#include "ISignalMsgCallBack.h"

class CSingleCallBack : public agora_sdk_win::ICallBack {
public:
    explicit CSingleCallBack(uint32_t value) : m_value(value) {}

    void SetCallBack(ISignalMsgCallBack* callback) { m_callback.store(callback); }
    // Hands the record on, or frees it when no callback is set.
    void Notify(uint32_t message, WPARAM record);

    void onReconnecting(uint32_t retry) override;
    void onReconnected(int fd) override;
    void onLoginSuccess(uint32_t uid, int fd) override;
    void onLogout(int ecode) override;
    void onLoginFailed(int ecode) override;
    void onChannelJoined(const char* channelId, size_t length) override;
    void onChannelJoinFailed(const char* channelId, size_t length, int ecode) override;
    void onMessageSendError(const char* messageId, size_t length, int ecode) override;
    void onMessageSendSuccess(const char* messageId, size_t length) override;
    void onMessageInstantReceive(const char* account, size_t accountLength, uint32_t uid, const char* message,
                                 size_t messageLength) override;
    void onMessageChannelReceive(const char* channelId, size_t channelLength, const char* account,
                                 size_t accountLength, uint32_t uid, const char* message,
                                 size_t messageLength) override;
    void onError(const char* name, size_t nameLength, int ecode, const char* desc,
                 size_t descLength) override;

private:
    uint32_t m_value;  // kept, not used
    std::atomic<ISignalMsgCallBack*> m_callback{nullptr};
};
