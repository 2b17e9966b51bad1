// One signalling channel. The manager calls, in this order: SetUser,
// SetChannel, SetState(0), Init, SetState(1), SetCallBack; then Login (or
// Relogin), JoinChannel after the login-success event, SendMsg only while
// joined; at the end LeaveChannel, SetState(5), Exit. Results come as
// events through the callback.
#pragma once

#include <atomic>
#include <string>

class ISignalMsgCallBack;

class ISignalMsg {
public:
    ISignalMsg(std::string appId) : m_appId(std::move(appId)) {}
    virtual ~ISignalMsg() = default;

    virtual void Init() = 0;
    virtual void Login() = 0;
    virtual void Relogin() = 0;
    virtual void Exit() = 0;
    virtual void SendMsg(const std::string& text) = 0;
    virtual bool JoinChannel() = 0;
    virtual bool LeaveChannel() = 0;
    virtual void SetUser(std::string account, std::string token) = 0;
    virtual void SetChannel(std::string channelId) = 0;
    virtual void SetCallBack(ISignalMsgCallBack* callback) = 0;
    // The state is read on the sender thread while the user-interface
    // thread writes it.
    virtual void SetState(int state) { m_state.store(state); }
    virtual int GetState() { return m_state.load(); }

protected:
    std::string m_appId;
    std::string m_account;
    std::string m_token;
    std::string m_channelId;
    std::atomic<int> m_state{0};
};
