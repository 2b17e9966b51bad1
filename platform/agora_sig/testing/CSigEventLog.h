// The signalling SDK's callbacks for tests: every callback as a line
// ("login 1001", "joined lesson-1", "channel lesson-1 1002 1002 hello",
// "peer 1002 1002 psst", ...), with bounded waits for a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CEventLines.h"
#include "IAgoraSignal.h"

class CSigEventLog : public agora_sdk_win::ICallBack, public kestest::CEventLines {
public:
    void onReconnecting(uint32_t) override { Add("reconnecting"); }
    void onReconnected(int) override { Add("reconnected"); }
    void onLoginSuccess(uint32_t uid, int) override { Add("login " + std::to_string(uid)); }
    void onLogout(int code) override { Add("logout " + std::to_string(code)); }
    void onLoginFailed(int code) override { Add("loginFailed " + std::to_string(code)); }
    void onChannelJoined(const char* channel, size_t) override { Add("joined " + std::string(channel)); }
    void onChannelJoinFailed(const char* channel, size_t, int code) override {
        Add("joinFailed " + std::string(channel) + " " + std::to_string(code));
    }
    void onMessageSendSuccess(const char* id, size_t) override { Add("sent " + std::string(id)); }
    void onMessageSendError(const char* id, size_t, int code) override {
        Add("sendError " + std::string(id) + " " + std::to_string(code));
    }
    void onMessageInstantReceive(const char* account, size_t, uint32_t uid, const char* message,
                                 size_t) override {
        Add("peer " + std::string(account) + " " + std::to_string(uid) + " " + message);
    }
    void onMessageChannelReceive(const char* channel, size_t, const char* account, size_t, uint32_t uid,
                                 const char* message, size_t) override {
        Add("channel " + std::string(channel) + " " + account + " " + std::to_string(uid) + " " + message);
    }
};
