#include "CSingleCallBack.h"

#include "Loglane.h"
#include "StringHelper.h"
#include "SignalDefine.h"
#include "SignalText.h"

namespace {

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

void CSingleCallBack::Notify(uint32_t message, WPARAM record) {
    ISignalMsgCallBack* callback = m_callback.load();
    if (callback == nullptr) {
        FreeSignalRecord(message, record);
        return;
    }
    callback->OnCallBack(message, record, SIGNAL_TYPE_AGORA);
}

void CSingleCallBack::onReconnecting(uint32_t) {
    Loglane::InfoLog("CSingleCallBack::onReconnecting");
}

void CSingleCallBack::onReconnected(int) {
    Loglane::InfoLog("CSingleCallBack::onReconnected");
}

void CSingleCallBack::onLoginSuccess(uint32_t uid, int fd) {
    auto* record = new KESTRIN::SignalLoginSuccess();
    record->uid = uid;
    record->fd = fd;
    Notify(WM_SIGNAL_LOGIN_SUCCESS, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onLogout(int ecode) {
    auto* record = new KESTRIN::SignalLogout();
    record->signal = SIGNAL_TYPE_AGORA;
    record->scode = ecode == 102 ? 5 : (ecode == 103 ? 6 : 7);
    record->ecode = ecode;
    Notify(WM_SIGNAL_LOGOUT, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onLoginFailed(int ecode) {
    auto* record = new KESTRIN::SignalLoginFailed();
    record->signal = SIGNAL_TYPE_AGORA;
    record->scode = ecode == 201 ? 1 : (ecode == 204 ? 2 : (ecode == 209 ? 3 : 4));
    record->ecode = ecode;
    Notify(WM_SIGNAL_LOGIN_FAILED, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onChannelJoined(const char* channelId, size_t) {
    auto* record = new KESTRIN::SignalChannelJoin();
    record->channelId = Utf8ToGbk(channelId);
    Notify(WM_SIGNAL_CHANNEL_JOIN, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onChannelJoinFailed(const char* channelId, size_t, int ecode) {
    auto* record = new KESTRIN::SignalChannelJoinFailed();
    record->channelId = Utf8ToGbk(channelId);
    record->signal = SIGNAL_TYPE_AGORA;
    record->scode = ecode == 204 ? 2 : 4;
    record->ecode = ecode;
    Notify(WM_SIGNAL_CHANNEL_JOIN_FAILED, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onMessageSendError(const char* messageId, size_t, int ecode) {
    auto* record = new KESTRIN::SignalMessageSendError();
    record->msgId = Utf8ToGbk(messageId);
    record->ecode = ecode;
    Notify(WM_SIGNAL_SEND_ERROR, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onMessageSendSuccess(const char* messageId, size_t) {
    auto* record = new KESTRIN::SignalMessageSendSuccess();
    record->msgId = Utf8ToGbk(messageId);
    Notify(WM_SIGNAL_SEND_SUCCESS, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onMessageInstantReceive(const char* account, size_t, uint32_t uid, const char* message,
                                              size_t) {
    auto* record = new KESTRIN::SignalMessageInstantReceive();
    record->account = Text(account);
    record->uid = uid;
    record->msg = Text(message);
    Notify(WM_SIGNAL_INSTANT_RECEIVE, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onMessageChannelReceive(const char* channelId, size_t, const char* account, size_t,
                                              uint32_t, const char* message, size_t) {
    // The sender is the account the service vouches for; one that is no
    // uid cannot be anybody of the lesson.
    uint32_t uid = 0;
    if (!ParseSignalUid(Text(account), uid)) {
        Loglane::ErrorLog("CSingleCallBack::onMessageChannelReceive: a sender that is no uid was dropped");
        return;
    }
    auto* record = new KESTRIN::SignalMessageChannelReceive();
    record->channelId = Text(channelId);
    record->account = Text(account);
    record->uid = uid;
    record->msg = Text(message);
    Loglane::InfoLog("CSingleCallBack::onMessageChannelReceive(id[%u], msg[%s])", record->uid,
                     LogExcerpt(record->msg).c_str());
    Notify(WM_SIGNAL_CHANNEL_RECEIVE, reinterpret_cast<WPARAM>(record));
}

void CSingleCallBack::onError(const char* name, size_t, int ecode, const char* desc, size_t) {
    auto* record = new KESTRIN::SignalError();
    record->name = Utf8ToGbk(name);
    record->ecode = ecode;
    record->desc = Utf8ToGbk(desc);
    Notify(WM_SIGNAL_ERROR, reinterpret_cast<WPARAM>(record));
}
