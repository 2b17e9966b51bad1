#include "SignalDefine.h"

#include <cstdlib>

bool IsSignalEvent(UINT message) {
    switch (message) {
        case WM_SIGNAL_LOGIN_SUCCESS:
        case WM_SIGNAL_LOGOUT:
        case WM_SIGNAL_LOGIN_FAILED:
        case WM_SIGNAL_CHANNEL_JOIN:
        case WM_SIGNAL_CHANNEL_JOIN_FAILED:
        case WM_SIGNAL_SEND_ERROR:
        case WM_SIGNAL_SEND_SUCCESS:
        case WM_SIGNAL_INSTANT_RECEIVE:
        case WM_SIGNAL_CHANNEL_RECEIVE:
        case WM_SIGNAL_ERROR:
            return true;
        default:
            return false;
    }
}

void FreeSignalRecord(UINT message, WPARAM record) {
    if (record == 0) {
        return;
    }
    switch (message) {
        case WM_SIGNAL_LOGIN_SUCCESS:
            delete reinterpret_cast<KESTRIN::SignalLoginSuccess*>(record);
            break;
        case WM_SIGNAL_LOGOUT:
            delete reinterpret_cast<KESTRIN::SignalLogout*>(record);
            break;
        case WM_SIGNAL_LOGIN_FAILED:
            delete reinterpret_cast<KESTRIN::SignalLoginFailed*>(record);
            break;
        case WM_SIGNAL_CHANNEL_JOIN:
            delete reinterpret_cast<KESTRIN::SignalChannelJoin*>(record);
            break;
        case WM_SIGNAL_CHANNEL_JOIN_FAILED:
            delete reinterpret_cast<KESTRIN::SignalChannelJoinFailed*>(record);
            break;
        case WM_SIGNAL_SEND_ERROR:
            delete reinterpret_cast<KESTRIN::SignalMessageSendError*>(record);
            break;
        case WM_SIGNAL_SEND_SUCCESS:
            delete reinterpret_cast<KESTRIN::SignalMessageSendSuccess*>(record);
            break;
        case WM_SIGNAL_INSTANT_RECEIVE:
            delete reinterpret_cast<KESTRIN::SignalMessageInstantReceive*>(record);
            break;
        case WM_SIGNAL_CHANNEL_RECEIVE:
            delete reinterpret_cast<KESTRIN::SignalMessageChannelReceive*>(record);
            break;
        case WM_SIGNAL_ERROR:
            delete reinterpret_cast<KESTRIN::SignalError*>(record);
            break;
        default:
            break;  // not a signalling event: not ours to free
    }
}

bool ParseSignalUid(const std::string& account, uint32_t& uid) {
    if (account.empty() || account.size() > 10 ||
        account.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    unsigned long long value = strtoull(account.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull) {
        return false;
    }
    uid = static_cast<uint32_t>(value);
    return true;
}
