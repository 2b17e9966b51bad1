// The signalling channel of type 1: the IM client logged in with the
// lesson's app key, the own uid and the entry's token, the channel id as
// an IM team, every classroom message as a team text message. A team needs
// no joining: the channel reports itself joined when asked. Events go
// through a process-wide callback pointer of their own, cleared at Exit;
// the login success is reported 2000 ms after the SDK's, by a delay that
// Exit cancels and joins.
#pragma once

#include <string>

#include "INimClientEvents.h"
#include "ISignalMsg.h"
#include "NimSdk.h"

class CNimGroupSignalMsg : public ISignalMsg, public INimClientEvents {
public:
    CNimGroupSignalMsg(const std::string& appId, const std::string& unused);
    ~CNimGroupSignalMsg() override;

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

    // The SDK's callbacks.
    static void CallbackLogin(const nim::LoginRes& result);
    static void CallbackRelogin(const nim::LoginRes& result);
    static void CallbackKickout(const nim::KickoutRes& result);
    static void CallbackDisconnect();
    static void CallbackReceiveMsg(const nim::IMMessage& message);
    static void CallbackSendAck(const nim::SendMessageArc& arc);
    static void CallBackLogoutCb(int code);

    // Whether the SDK's last automatic re-login leaves Relogin to us.
    static bool IsReloginAllowed();

private:
    void OnNimLogin(const nim::LoginRes& result) override { CallbackLogin(result); }
    void OnNimRelogin(const nim::LoginRes& result) override { CallbackRelogin(result); }
    void OnNimKickout(const nim::KickoutRes& result) override { CallbackKickout(result); }
    void OnNimDisconnect() override { CallbackDisconnect(); }

    bool m_acquired = false;
};
