// The signalling channel of type 0 over the signalling SDK: a login with
// the lesson's app id, the own uid and the entry's token, the lesson's
// channel, and every classroom message as a channel message with id "0".
// The texts are UTF-8 already and go to the SDK unchanged.
#pragma once

#include <memory>

#include "CSingleCallBack.h"
#include "IAgoraSignal.h"
#include "ISignalMsg.h"

class CAgoraSignalMsg : public ISignalMsg {
public:
    CAgoraSignalMsg(const std::string& appId, const std::string& unused);
    ~CAgoraSignalMsg() override;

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

private:
    agora_sdk_win::IAgoraAPI* m_sdk = nullptr;
    std::unique_ptr<CSingleCallBack> m_callBack;
};
