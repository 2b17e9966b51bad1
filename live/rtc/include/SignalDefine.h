// The signalling channels' shared vocabulary: signal types, event numbers,
// the heap records that travel with the events, and the failure record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Signal types: the key of a channel in the manager and the second
// parameter of every event.
enum ESignalType {
    SIGNAL_TYPE_AGORA = 0,
    SIGNAL_TYPE_NIM_GROUP = 1,
    SIGNAL_TYPE_NIM = 2,
};

// Channel states.
enum ESignalState {
    SIGNAL_STATE_CREATED = 0,
    SIGNAL_STATE_INITED = 1,
    SIGNAL_STATE_LOGINING = 2,
    SIGNAL_STATE_FAILED = 3,
    SIGNAL_STATE_JOINED = 4,
    SIGNAL_STATE_EXITING = 5,
    SIGNAL_STATE_LOGOUT = 6,
    SIGNAL_STATE_KICKED = 7,
};

#define WM_SIGNAL_LOGIN_SUCCESS (WM_USER + 4)
#define WM_SIGNAL_LOGOUT (WM_USER + 5)
#define WM_SIGNAL_LOGIN_FAILED (WM_USER + 6)
#define WM_SIGNAL_CHANNEL_JOIN (WM_USER + 10)
#define WM_SIGNAL_CHANNEL_JOIN_FAILED (WM_USER + 11)
#define WM_SIGNAL_SEND_ERROR (WM_USER + 27)
#define WM_SIGNAL_SEND_SUCCESS (WM_USER + 29)
#define WM_SIGNAL_INSTANT_RECEIVE (WM_USER + 31)
#define WM_SIGNAL_CHANNEL_RECEIVE (WM_USER + 32)
#define WM_SIGNAL_ERROR (WM_USER + 39)

namespace KESTRIN {

struct SignalLoginSuccess {
    uint32_t uid = 0;
    int32_t fd = 0;
};

struct SignalLogout {
    int signal = 0;
    int scode = 0;
    int ecode = 0;
};

struct SignalLoginFailed {
    int signal = 0;
    int scode = 0;
    int ecode = 0;
    std::string msg;
};

struct SignalChannelJoin {
    std::string channelId;
};

struct SignalChannelJoinFailed {
    std::string channelId;
    int signal = 0;
    int scode = 0;
    int ecode = 0;
};

struct SignalMessageSendError {
    std::string msgId;
    int ecode = 0;
};

struct SignalMessageSendSuccess {
    std::string msgId;
};

struct SignalMessageInstantReceive {
    std::string account;
    uint32_t uid = 0;
    std::string msg;
};

struct SignalMessageChannelReceive {
    std::string channelId;
    std::string account;
    uint32_t uid = 0;  // the sender, as the service vouches for it
    std::string msg;
};

struct SignalError {
    std::string name;
    int ecode = 0;
    std::string desc;
};

}  // namespace KESTRIN

// The manager's stored failure of one channel.
struct SignalFailInfo {
    int signal = 0;
    int scode = 0;
    int ecode = 0;
};

// True for the ten event numbers.
bool IsSignalEvent(UINT message);
// Frees the record of an event that will not be delivered (none for 0).
void FreeSignalRecord(UINT message, WPARAM record);
// A sender account as a uid: unsigned 32-bit decimal digits only; false
// for anything else (empty, a sign, other characters, above 4294967295).
bool ParseSignalUid(const std::string& account, uint32_t& uid);
