// The signalling channel of type 2: the IM client logged in with the
// lesson's app key, the own uid and the entry's token, the chat room whose
// id is the channel id read as a 64-bit number, every classroom message as
// a chat-room text message. Events go through one process-wide callback
// pointer, cleared at Exit.
#pragma once

#include <cstdint>
#include <string>

#include "INimClientEvents.h"
#include "ISignalMsg.h"
#include "NimSdk.h"

class CNimSignalMsg : public ISignalMsg, public INimClientEvents {
public:
    CNimSignalMsg(const std::string& appId, const std::string& channelId);
    ~CNimSignalMsg() override;

    void Init() override;
    void Login() override;
    void Relogin() override;
    void Exit() override;
    void SendMsg(const std::string& text) override;
    bool JoinChannel() override;
    bool LeaveChannel() override;
    void SetUser(std::string account, std::string token) override;
    void SetChannel(std::string channelId) override;
    void SetCallBack(ISignalMsgCallBack* callback) override;

    // The chat-room id of a channel id: leading blanks and one sign, then
    // the digits up to the first other character; 0 without digits.
    static int64_t RoomId(const std::string& channelId);

    // The SDK's callbacks (SDK threads).
    static void CallbackLogin(const nim::LoginRes& result);
    static void CallbackKickout(const nim::KickoutRes& result);
    static void CallbackDisconnect();
    static void CallbackChatroomEnter(int64_t roomId, int step, int code,
                                      const nim_chatroom::ChatRoomInfo& info,
                                      const nim_chatroom::ChatRoomMemberInfo& member);
    static void CallbackChatroomReceiveMsg(int64_t roomId, const nim_chatroom::ChatRoomMessage& message);
    static void CallbackChatroomSendMsgAck(int64_t roomId, int code,
                                           const nim_chatroom::ChatRoomMessage& message);
    static void CallBackLogoutCb(int code);
    static void CallbackNotify(int64_t roomId, const nim_chatroom::ChatRoomNotification& notification);

private:
    void OnNimLogin(const nim::LoginRes& result) override { CallbackLogin(result); }
    void OnNimRelogin(const nim::LoginRes& result) override { CallbackLogin(result); }
    void OnNimKickout(const nim::KickoutRes& result) override { CallbackKickout(result); }
    void OnNimDisconnect() override { CallbackDisconnect(); }

    bool m_acquired = false;
};
