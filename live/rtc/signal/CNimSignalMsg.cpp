/*
 * Runs a signalling channel over an IM chat room and turns the SDK's answers into posted window
 * messages. Login goes through the client shared in CNimClientHolder; entering, leaving and
 * sending go straight to the chat-room API. The static callbacks hold no object and meet the rest
 * of the program only through one process-wide poster, so two live channels of this class would
 * share it. The expected order is Init, SetCallBack, Login, JoinChannel after the login success,
 * SendMsg after the room was entered, then LeaveChannel and Exit.
 */
#include "CNimSignalMsg.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "CAppSettings.h"
#include "CNimClientHolder.h"
#include "CSignalPoster.h"
#include "Loglane.h"
#include "StringHelper.h"
#include "SignalDefine.h"

namespace {

// A poster apart from the team channel's, so clearing one leaves the other's events flowing. It is
// never deleted, so callbacks late in the process still find it.
CSignalPoster& Poster() {
    static CSignalPoster* poster = new CSignalPoster(SIGNAL_TYPE_NIM);
    return *poster;
}

}  // namespace

// The factory passes an empty id, which RoomId reads as room 0; SetChannel has to supply the real
// one before JoinChannel.
CNimSignalMsg::CNimSignalMsg(const std::string& appId, const std::string& channelId) : ISignalMsg(appId) {
    m_channelId = channelId;
}

// Gives the client back when Exit was not called. The holder has to forget this object before its
// OnNim overrides are gone.
CNimSignalMsg::~CNimSignalMsg() {
    if (m_acquired) {
        CNimClientHolder::Instance().Release(this, nullptr);
    }
}

// Reads the id the way strtoll does in base 10, but without errno. " +42abc" gives 42, "-7" gives
// -7, and "+-5" gives 0 because the second sign ends the number.
int64_t CNimSignalMsg::RoomId(const std::string& channelId) {
    size_t at = 0;
    // The cast keeps bytes above 127 from reaching isspace as negative values, which would be
    // undefined behaviour; isdigit below needs the same.
    while (at < channelId.size() && isspace(static_cast<unsigned char>(channelId[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < channelId.size() && (channelId[at] == '+' || channelId[at] == '-')) {
        negative = channelId[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < channelId.size() && isdigit(static_cast<unsigned char>(channelId[at])); ++at) {
        int digit = channelId[at] - '0';
        // Tests before multiplying, since signed overflow is undefined. With value
        // 922337203685477580 a next digit 7 still fits and gives INT64_MAX, while 8 lowers the
        // limit to 922337203685477579 and saturates.
        if (value > (INT64_MAX - digit) / 10) {
            return negative ? INT64_MIN : INT64_MAX;  // as strtoll saturates
        }
        value = value * 10 + digit;
    }
    // The negation cannot overflow, because value is at most INT64_MAX here.
    return negative ? -value : value;
}

// Keeps Acquire's answer so that the release happens only for a client really taken. The room
// callbacks are registered either way; they are static and need no object.
void CNimSignalMsg::Init() {
    m_acquired =
        CNimClientHolder::Instance().Acquire(this, m_appId, CAppSettings::GetText("NimChatRoomDbKey"));
    nim_chatroom::ChatRoom::RegEnterCb(&CNimSignalMsg::CallbackChatroomEnter);
    // Leaving the room raises no event, so the manager isn't told of it; link changes below are
    // ignored in the same way.
    nim_chatroom::ChatRoom::RegExitCb([](int64_t, int, int) {});
    nim_chatroom::ChatRoom::RegReceiveMsgCb(&CNimSignalMsg::CallbackChatroomReceiveMsg);
    nim_chatroom::ChatRoom::RegSendMsgAckCb(&CNimSignalMsg::CallbackChatroomSendMsgAck);
    nim_chatroom::ChatRoom::RegLinkConditionCb([](int64_t, int) {});
    nim_chatroom::ChatRoom::RegReceiveNotificationCb(&CNimSignalMsg::CallbackNotify);
}

void CNimSignalMsg::Login() {
    if (!CNimClientHolder::Instance().Login(this, m_appId, m_account, m_token)) {
        // A login that cannot be issued fails at once rather than never.
        nim::LoginRes result;
        // This is the one code that CallbackLogin turns into scode 3, which the manager doesn't
        // retry. That fits here, as the same empty values would be refused again.
        result.res_code_ = nim::kNIMResUidPassError;
        CallbackLogin(result);
    }
}

// Has no gate of its own, unlike the team channel; whether a login is due is decided by the
// manager.
void CNimSignalMsg::Relogin() {
    CNimClientHolder::Instance().Relogin();
}

// True means only that the request was made. Whether the room was entered is reported later by
// CallbackChatroomEnter.
bool CNimSignalMsg::JoinChannel() {
    int64_t roomId = RoomId(m_channelId);
    // Captures the room number by value and not this, so the answer may arrive after the channel
    // object is gone.
    nim::PluginIn::ChatRoomRequestEnterAsync(roomId, [roomId](int, const std::string& data) {
        // Whatever the request reports, the room is entered with what it
        // gave; the room refuses data it did not issue.
        nim_chatroom::ChatRoom::AnonymousEnter(roomId, nim_chatroom::ChatRoomAnoymityEnterInfo(), data);
    });
    return true;
}

// Works out the room from m_channelId again, so the id must not change between JoinChannel and
// LeaveChannel, or another room would be left.
bool CNimSignalMsg::LeaveChannel() {
    nim_chatroom::ChatRoom::Exit(RoomId(m_channelId));
    return true;
}

void CNimSignalMsg::SendMsg(const std::string& text) {
    Loglane::InfoLog("CNimSignalMsg::SendMsg");
    // The text is passed as an argument and not as the format, so a percent sign in a message does
    // no harm.
    Loglane::InfoLog("%s", text.c_str());
    // The attachment argument stays empty and the text goes into the body, which is where
    // CallbackChatroomReceiveMsg looks when there is no attachment.
    std::string message = nim_chatroom::ChatRoom::CreateRoomMessage(
        nim::kNIMMessageTypeText, nim::Tool::GetUuid(), "", text, nim_chatroom::ChatRoomMessageSetting(), 0);
    nim_chatroom::ChatRoom::SendMsg(RoomId(m_channelId), message);
    Loglane::InfoLog("%s", message.c_str());
}

void CNimSignalMsg::Exit() {
    // No event after this: the pointer is cleared once no post runs.
    Poster().Set(nullptr);
    nim_chatroom::ChatRoom::RegEnterCb(nullptr);
    nim_chatroom::ChatRoom::RegReceiveMsgCb(nullptr);
    nim_chatroom::ChatRoom::RegSendMsgAckCb(nullptr);
    nim_chatroom::ChatRoom::RegReceiveNotificationCb(nullptr);
    // Comes after the callbacks are removed, since the last release cleans the client up. Clearing
    // the flag first keeps the destructor from releasing again.
    if (m_acquired) {
        m_acquired = false;
        CNimClientHolder::Instance().Release(this, &CNimSignalMsg::CallBackLogoutCb);
    }
}

void CNimSignalMsg::SetUser(std::string account, std::string token) {
    m_account = std::move(account);
    m_token = std::move(token);
}

void CNimSignalMsg::SetChannel(std::string channelId) {
    m_channelId = std::move(channelId);
}

void CNimSignalMsg::SetCallBack(ISignalMsgCallBack* callback) {
    Poster().Set(callback);
}

// Serves first logins and the SDK's re-logins alike. Failures are posted whatever step they
// occurred in; a success counts only at the final step. The raw code is kept in ecode: a timeout
// gives scode 4 with the SDK's timeout code.
void CNimSignalMsg::CallbackLogin(const nim::LoginRes& result) {
    if (result.res_code_ != nim::kNIMResSuccess) {
        auto* record = new KESTRIN::SignalLoginFailed();
        record->signal = SIGNAL_TYPE_NIM;
        record->scode = result.res_code_ == nim::kNIMResUidPassError ? 3 : 4;
        record->ecode = result.res_code_;
        Loglane::InfoLog("CNimSignalMsg::CallbackLogin::Failed");
        Poster().Post(WM_SIGNAL_LOGIN_FAILED, reinterpret_cast<WPARAM>(record));
        return;
    }
    if (result.login_step_ == nim::kNIMLoginStepLogin) {
        Loglane::InfoLog("CNimSignalMsg::CallbackLogin::Success");
        Poster().Post(WM_SIGNAL_LOGIN_SUCCESS, 0);
    }
}

// Scode 6 tells the manager that another client took the account over, which ends this channel for
// good. Other kick reasons are only logged.
void CNimSignalMsg::CallbackKickout(const nim::KickoutRes& result) {
    if (result.kick_reason_ == nim::kNIMKickReasonSameGeneric ||
        result.kick_reason_ == nim::kNIMKickReasonKickBySelfOtherClient) {
        auto* record = new KESTRIN::SignalLogout();
        record->signal = SIGNAL_TYPE_NIM;
        record->scode = 6;
        record->ecode = 103;
        Poster().Post(WM_SIGNAL_LOGOUT, reinterpret_cast<WPARAM>(record));
        Loglane::InfoLog("CallbackKickout::kNIMKickReasonSameGeneric");
        return;
    }
    Loglane::InfoLog("CallbackKickout::kNIMKickReasonServerKick");
}

// Scode 7 is not the kicked code 6, so once a channel has joined, the manager answers this logout
// with a re-login.
void CNimSignalMsg::CallbackDisconnect() {
    auto* record = new KESTRIN::SignalLogout();
    record->signal = SIGNAL_TYPE_NIM;
    record->scode = 7;
    record->ecode = 104;
    Poster().Post(WM_SIGNAL_LOGOUT, reinterpret_cast<WPARAM>(record));
    Loglane::InfoLog("CallbackDisconnect");
}

void CNimSignalMsg::CallbackChatroomEnter(int64_t roomId, int step, int code,
                                          const nim_chatroom::ChatRoomInfo&,
                                          const nim_chatroom::ChatRoomMemberInfo&) {
    if (code != nim::kNIMResSuccess) {
        Loglane::InfoLog("CallbackChatroomEnter::Failed");
        // Sent without a record, so the manager stores no new codes for this failure and judges it
        // by what it already holds for the channel, or by a zero record.
        Poster().Post(WM_SIGNAL_CHANNEL_JOIN_FAILED, 0);
        return;
    }
    // Entering runs through several steps that may each succeed; only this last one means messages
    // can flow. The id reported is the parsed number, so a channel id "42abc" comes back as "42".
    if (step == nim_chatroom::kNIMChatRoomEnterStepRoomAuthOver) {
        auto* record = new KESTRIN::SignalChannelJoin();
        record->channelId = std::to_string(roomId);
        Loglane::InfoLog("CallbackChatroomEnter::Success");
        Poster().Post(WM_SIGNAL_CHANNEL_JOIN, reinterpret_cast<WPARAM>(record));
    }
}

void CNimSignalMsg::CallbackChatroomReceiveMsg(int64_t, const nim_chatroom::ChatRoomMessage& message) {
    // The text is in the attachment, or in the body where the sender (as
    // this channel does) leaves the attachment empty.
    std::string text = message.msg_attach_.empty() ? message.msg_body_ : message.msg_attach_;
    Loglane::InfoLog(":CallbackChatroomReceiveMsg(msgType[%d], msg[%s])", message.msg_type_,
                     LogExcerpt(text).c_str());
    // The sender's account must be a number to serve as a uid. The channel's own messages pass
    // through here; the manager drops them by uid.
    uint32_t uid = 0;
    if (!ParseSignalUid(message.from_id_, uid)) {
        Loglane::ErrorLog("CNimSignalMsg::CallbackChatroomReceiveMsg: a sender that is no uid was dropped");
        return;
    }
    auto* record = new KESTRIN::SignalMessageChannelReceive();
    record->uid = uid;
    record->msg = text;
    Poster().Post(WM_SIGNAL_CHANNEL_RECEIVE, reinterpret_cast<WPARAM>(record));
}

// The ack is only turned into an event; a failed message isn't sent again.
void CNimSignalMsg::CallbackChatroomSendMsgAck(int64_t, int code, const nim_chatroom::ChatRoomMessage&) {
    if (code == nim::kNIMResSuccess) {
        Loglane::InfoLog("CallbackChatroomSendMsgAck::Successs");
        Poster().Post(WM_SIGNAL_SEND_SUCCESS, 0);
        return;
    }
    auto* record = new KESTRIN::SignalMessageSendError();
    record->ecode = code;
    Loglane::InfoLog("CallbackChatroomSendMsgAck::Failed");
    Poster().Post(WM_SIGNAL_SEND_ERROR, reinterpret_cast<WPARAM>(record));
}

void CNimSignalMsg::CallBackLogoutCb(int code) {
    Loglane::InfoLog("CallBackLogoutCb%d", code);
}

// Room notifications are logged and go no further, so the manager learns nothing of them. snprintf
// bounds the line to the buffer.
void CNimSignalMsg::CallbackNotify(int64_t roomId, const nim_chatroom::ChatRoomNotification& notification) {
    char line[250];
    snprintf(line, sizeof(line), "CallbackNotify room_id=%d NIMChatRoomNotificationId=%d ",
             static_cast<int>(roomId), notification.id_);
    Loglane::InfoLog("%s", line);
}
