// The signalling channels of one lesson: one channel per signal type made
// by the factories, each channel's state, joining after each login,
// sending on every joined channel, dropping the own channel messages,
// logging in again after losses and giving up when no channel can go on.
// Events arrive on the user-interface thread through the callback window;
// the live window hears of it through ISignalMsgEventHandler.
//
// Threads: Create and the first Login run on a transfer worker, SendMsg on
// the session's sender thread, the rest on the user-interface thread. One
// lock guards the maps and flags; SendMsg sends outside it on a copy of
// the joined channels, and the event handler is called after it is let go.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ISignalFactory.h"
#include "ISignalMsg.h"
#include "ISignalMsgEventHandler.h"
#include "RtcRoomInfo.h"
#include "SignalDefine.h"

class CSignalMsgMgr {
public:
    CSignalMsgMgr();
    virtual ~CSignalMsgMgr();
    CSignalMsgMgr(const CSignalMsgMgr&) = delete;
    CSignalMsgMgr& operator=(const CSignalMsgMgr&) = delete;

    // 0, or the first failure of the factories (1 no app id, 2 not made).
    int Create(uint32_t uid, const std::vector<SignalInfo>& entries);
    void SetEventHandler(const std::shared_ptr<ISignalMsgEventHandler>& handler);
    void Login();
    void SendMsg(const std::string& text);
    void Exit();
    bool OpenCallBackWnd();
    bool CloseCallBackWnd();

    // Replaces the factory of its type (the three standard ones are
    // registered at construction).
    void RegisterFactory(const std::shared_ptr<ISignalFactory>& factory);
    // -1 without a channel of that type.
    int GetSignalState(int type);
    std::map<int, SignalFailInfo> GetFailInfos();

    void onSignalLoginSuccess(int type, std::shared_ptr<KESTRIN::SignalLoginSuccess> record);
    void onSignalLoginFailed(int type, std::shared_ptr<KESTRIN::SignalLoginFailed> record);
    void onSignalLogout(int type, std::shared_ptr<KESTRIN::SignalLogout> record);
    void onSignalChannelJoined(int type, std::shared_ptr<KESTRIN::SignalChannelJoin> record);
    void onSignalChannelJoinFailed(int type, std::shared_ptr<KESTRIN::SignalChannelJoinFailed> record);
    void onMessageChannelReceive(int type, std::shared_ptr<KESTRIN::SignalMessageChannelReceive> record);
    void onMessageInstantReceive(int type, std::shared_ptr<KESTRIN::SignalMessageInstantReceive> record);
    void onMessageSendSuccess(int type, std::shared_ptr<KESTRIN::SignalMessageSendSuccess> record);
    void onMessageSendError(int type, std::shared_ptr<KESTRIN::SignalMessageSendError> record);
    void onSignalError(int type, std::shared_ptr<KESTRIN::SignalError> record);

private:
    using Report = std::function<void(ISignalMsgEventHandler&)>;

    void _RegisterFactories();
    void _Clear();
    int _CreateSignals();
    int _CreateSignal(const std::shared_ptr<ISignalFactory>& factory, const SignalInfo& info,
                      std::shared_ptr<ISignalMsg>& out);
    void _InitSignals();
    // The steps below run with m_lock held and collect what the event
    // handler is told into `reports`.
    void _Login(int type, const std::shared_ptr<ISignalMsg>& channel, bool relogin);
    void _SetSignalState(int type, int state);
    int _GetFailCode();
    int _FailKind(int type);
    bool _AllFailed(int except);
    bool _AnyJoined();
    void _StartReLogin();
    void _OnSignalFailState(int type, std::vector<Report>& reports);
    void _OnSignalLogoutState(int type, std::vector<Report>& reports);
    // A channel failed or logged out: its state, the failure's codes when
    // known, and what the handlers are told, outside the lock.
    void _OnSignalDown(int type, int state, std::optional<SignalFailInfo> info);
    void _Tell(std::vector<Report>& reports);

    std::recursive_mutex m_lock;
    std::map<int, std::shared_ptr<ISignalMsg>> m_signals;
    std::map<int, int> m_loginCount;
    std::map<int, int> m_joinCount;
    std::map<int, SignalFailInfo> m_failInfos;
    std::weak_ptr<ISignalMsgEventHandler> m_handler;
    std::vector<SignalInfo> m_entries;
    std::atomic<uint32_t> m_currentUid{0};
    std::map<int, std::shared_ptr<ISignalFactory>> m_factories;
    bool m_windowOpened = false;
    bool m_created = false;
    bool m_joinedOnce = false;
};
