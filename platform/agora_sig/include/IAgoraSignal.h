// The signalling SDK's face: one exported function that gives the SDK's
// instance, and the callback interface through which the SDK reports on its
// own thread. Texts go in and come out as pointer and byte length (UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>

namespace agora_sdk_win {

// Every callback runs on the SDK's thread; the default does nothing.
class ICallBack {
public:
    virtual ~ICallBack() = default;
    virtual void onReconnecting(uint32_t retry) { (void)retry; }
    virtual void onReconnected(int fd) { (void)fd; }
    virtual void onLoginSuccess(uint32_t uid, int fd) { (void)uid, (void)fd; }
    // 101 logged out by the caller, 102 the network stayed away past the
    // login's retries, 103 the account logged in elsewhere.
    virtual void onLogout(int ecode) { (void)ecode; }
    // 204 the token was refused, 208 the service stayed out of reach for
    // the login's retries, 201 an argument was missing.
    virtual void onLoginFailed(int ecode) { (void)ecode; }
    virtual void onChannelJoined(const char* channelId, size_t length) { (void)channelId, (void)length; }
    virtual void onChannelJoinFailed(const char* channelId, size_t length, int ecode) {
        (void)channelId, (void)length, (void)ecode;
    }
    virtual void onChannelLeaved(const char* channelId, size_t length, int ecode) {
        (void)channelId, (void)length, (void)ecode;
    }
    virtual void onChannelUserJoined(const char* account, size_t length, uint32_t uid) {
        (void)account, (void)length, (void)uid;
    }
    virtual void onChannelUserLeaved(const char* account, size_t length, uint32_t uid) {
        (void)account, (void)length, (void)uid;
    }
    virtual void onMessageSendError(const char* messageId, size_t length, int ecode) {
        (void)messageId, (void)length, (void)ecode;
    }
    virtual void onMessageSendSuccess(const char* messageId, size_t length) { (void)messageId, (void)length; }
    virtual void onMessageInstantReceive(const char* account, size_t accountLength, uint32_t uid,
                                         const char* message, size_t messageLength) {
        (void)account, (void)accountLength, (void)uid, (void)message, (void)messageLength;
    }
    // The sender's account is the one the service vouches for.
    virtual void onMessageChannelReceive(const char* channelId, size_t channelLength, const char* account,
                                         size_t accountLength, uint32_t uid, const char* message,
                                         size_t messageLength) {
        (void)channelId, (void)channelLength, (void)account, (void)accountLength, (void)uid, (void)message,
            (void)messageLength;
    }
    virtual void onError(const char* name, size_t nameLength, int ecode, const char* desc,
                         size_t descLength) {
        (void)name, (void)nameLength, (void)ecode, (void)desc, (void)descLength;
    }
};

// Calls return at once; outcomes come as callbacks.
class IAgoraAPI {
public:
    // Replaces the callback. Returns only when no call into the old one is
    // running (unless called from a callback itself).
    virtual void setCallback(ICallBack* callback) = 0;
    virtual ICallBack* getCallback() = 0;
    // One login at a time; a new one ends the old. Tries for
    // `retryTimeSeconds` of clock time, `retryCount` times in all.
    virtual void login(const char* appId, size_t appIdLength, const char* account, size_t accountLength,
                       const char* token, size_t tokenLength, uint32_t uid, const char* deviceId,
                       size_t deviceIdLength, int retryTimeSeconds, int retryCount) = 0;
    virtual void logout() = 0;
    virtual void joinChannel(const char* channelId, size_t length) = 0;
    virtual void leaveChannel(const char* channelId, size_t length) = 0;
    virtual void sendPeerMessage(const char* account, size_t accountLength, uint32_t uid, const char* message,
                                 size_t messageLength, const char* messageId, size_t messageIdLength) = 0;
    virtual void sendChannelMessage(const char* channelId, size_t channelLength, const char* message,
                                    size_t messageLength, const char* messageId, size_t messageIdLength) = 0;
    virtual int getSdkVersion() = 0;

protected:
    virtual ~IAgoraAPI() = default;
};

}  // namespace agora_sdk_win

// The process's one SDK instance, whatever the vendor id (it may be empty).
agora_sdk_win::IAgoraAPI* getAgoraSDKInstanceWin(const char* vendorId, int vendorIdLength);
