/*
 * Runs several signalling channels side by side, at most one per type, and shows them to the
 * handler as a single connection. Create builds and initialises them, Login starts them, a login
 * success makes the channel join, and SendMsg uses those that have joined. Channel events arrive
 * through the on... methods, which change states, counters and failure records under m_lock. What
 * the handler must hear is collected as reports there and told by _Tell after that lock scope has
 * ended. After a loss, the failure code decides between retrying and giving up, and the handler
 * isn't troubled while another channel still carries the traffic.
 */
#include <atomic>

#include "CSignalMsgMgr.h"

#include "CAgoraSignalMsgFactory.h"
#include "CNimGroupMsgFactory.h"
#include "CNimSignalMsgFactory.h"
#include "CSignalMsgWnd.h"
#include "Loglane.h"
#include "StringHelper.h"

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// The codes of a failure record, when signalling gave one.
template <class Record>
std::optional<SignalFailInfo> FailInfoOf(const std::shared_ptr<Record>& record) {
    // Without a record _OnSignalDown leaves the stored codes of the channel as they were.
    if (!record)
        return std::nullopt;
    return SignalFailInfo{record->signal, record->scode, record->ecode};
}

}  // namespace

CSignalMsgMgr::CSignalMsgMgr() {
    _RegisterFactories();
}

// Drops the channels without calling their Exit. A NIM channel that still holds the shared client
// gives it back in its own destructor, once the last reference is gone.
CSignalMsgMgr::~CSignalMsgMgr() {
    Lock guard(m_lock);
    _Clear();
    m_factories.clear();
}

// The list elements are converted to the base pointer by hand, because an initializer list needs
// one common type. Each factory is filed under the type it reports itself.
void CSignalMsgMgr::_RegisterFactories() {
    for (std::shared_ptr<ISignalFactory> factory :
         {std::shared_ptr<ISignalFactory>(std::make_shared<CAgoraSignalMsgFactory>()),
          std::shared_ptr<ISignalFactory>(std::make_shared<CNimSignalMsgFactory>()),
          std::shared_ptr<ISignalFactory>(std::make_shared<CNimGroupMsgFactory>())}) {
        m_factories[factory->GetType()] = factory;
    }
}

// Replaces a factory of the same type and ignores null. Channels that already exist are
// unaffected; the new factory counts at the next Create.
void CSignalMsgMgr::RegisterFactory(const std::shared_ptr<ISignalFactory>& factory) {
    if (factory) {
        Lock guard(m_lock);
        m_factories[factory->GetType()] = factory;
    }
}

// Expects m_lock to be held. Leaves m_factories, m_created and m_joinedOnce alone.
void CSignalMsgMgr::_Clear() {
    m_signals.clear();
    m_loginCount.clear();
    m_joinCount.clear();
    m_failInfos.clear();
    m_entries.clear();
}

// Gives -1 when no channel of that type exists.
int CSignalMsgMgr::GetSignalState(int type) {
    Lock guard(m_lock);
    auto found = m_signals.find(type);
    return found != m_signals.end() ? found->second->GetState() : -1;
}

std::map<int, SignalFailInfo> CSignalMsgMgr::GetFailInfos() {
    Lock guard(m_lock);
    return m_failInfos;
}

// Returns 0 at once when channels were already created, without looking at the new uid or entries.
// Otherwise 0 means at least one channel was made, or that no entry had a known type; any other
// value is a factory's error code.
int CSignalMsgMgr::Create(uint32_t uid, const std::vector<SignalInfo>& entries) {
    Lock guard(m_lock);
    if (m_created) {
        return 0;
    }
    m_created = true;
    m_currentUid = uid;
    m_entries = entries;
    int result = _CreateSignals();
    if (result != 0) {
        Loglane::ErrorLog("Create Signals Failed");
        // The factories stay, so that a later Create can try again.
        _Clear();
        m_created = false;
        return result;
    }
    _InitSignals();
    CSignalMsgWnd* window = CSignalMsgWnd::GetInstance();
    // Set after Init and before any Login, so that the outcome of a login finds the window.
    for (auto& [type, channel] : m_signals) {
        channel->SetCallBack(window);
    }
    return 0;
}

// One working channel is enough. Codes 5, 0, 7 give 0, since the success resets the result and
// later errors are ignored; codes 5, 7 give 5, the first error. Entries of unknown type are
// skipped and are no error. If an entry fails, a later one of the same type still gets its turn.
int CSignalMsgMgr::_CreateSignals() {
    int result = 0;
    bool madeOne = false;
    for (const SignalInfo& entry : m_entries) {
        auto factory = m_factories.find(entry.type);
        if (factory == m_factories.end()) {
            continue;
        }
        int type = factory->second->GetType();
        if (m_signals.count(type) != 0) {
            continue;  // the first entry of a type wins
        }
        std::shared_ptr<ISignalMsg> channel;
        int code = _CreateSignal(factory->second, entry, channel);
        if (code == 0) {
            m_signals[type] = channel;
            m_loginCount[type] = 0;
            m_joinCount[type] = 0;
            madeOne = true;
            result = 0;
        } else if (!madeOne && result == 0) {
            result = code;
        }
    }
    return result;
}

int CSignalMsgMgr::_CreateSignal(const std::shared_ptr<ISignalFactory>& factory, const SignalInfo& info,
                                 std::shared_ptr<ISignalMsg>& out) {
    return factory->Create(m_currentUid, info, out);
}

// The state moves to INITED only after Init has returned; _Login accepts a channel in either
// state.
void CSignalMsgMgr::_InitSignals() {
    for (auto& [type, channel] : m_signals) {
        channel->SetState(SIGNAL_STATE_CREATED);
        channel->Init();
        channel->SetState(SIGNAL_STATE_INITED);
    }
}

// The handler is held weakly, so the caller must keep it alive; once it is gone, reports are
// dropped.
void CSignalMsgMgr::SetEventHandler(const std::shared_ptr<ISignalMsgEventHandler>& handler) {
    Lock guard(m_lock);
    m_handler = handler;
}

void CSignalMsgMgr::Login() {
    Lock guard(m_lock);
    for (auto& [type, channel] : m_signals) {
        _Login(type, channel, false);
    }
}

// The gate for first logins and retries, called with m_lock held. It counts attempts, and the
// failure handling reads that count together with m_joinCount.
void CSignalMsgMgr::_Login(int type, const std::shared_ptr<ISignalMsg>& channel, bool relogin) {
    if (!channel) {
        Loglane::ErrorLog("_Login() -> signal[%d] is empty", type);
        return;
    }
    int state = channel->GetState();
    // A channel whose only login failed before it ever joined stays out.
    if (m_joinCount[type] == 0 && m_loginCount[type] == 1 && state == SIGNAL_STATE_FAILED) {
        return;
    }
    // Channels that are logging in, joined, kicked or exiting are left alone. This lets
    // _StartReLogin call in for every channel without disturbing the healthy ones.
    if (state != SIGNAL_STATE_CREATED && state != SIGNAL_STATE_INITED && state != SIGNAL_STATE_FAILED &&
        state != SIGNAL_STATE_LOGOUT) {
        return;
    }
    // State and count are set before the call, so an outcome that arrives during it isn't
    // overwritten by LOGINING.
    channel->SetState(SIGNAL_STATE_LOGINING);
    ++m_loginCount[type];
    if (relogin) {
        channel->Relogin();
    } else {
        channel->Login();
    }
}

// The text goes out once on each joined channel, so with two joined it is sent twice. With none
// joined it is dropped, not queued.
void CSignalMsgMgr::SendMsg(const std::string& text) {
    if (text.empty()) {
        Loglane::ErrorLog("CSignalMsgMgr::SendMsg: an empty message was dropped");
        return;
    }
    // The channels are copied under the lock and used after it. The shared pointers keep them
    // alive, and a slow send doesn't hold up the event handling.
    std::vector<std::shared_ptr<ISignalMsg>> joined;
    {
        Lock guard(m_lock);
        for (auto& [type, channel] : m_signals) {
            if (channel->GetState() == SIGNAL_STATE_JOINED) {
                joined.push_back(channel);
            }
        }
    }
    for (const auto& channel : joined) {
        channel->SendMsg(text);
    }
}

void CSignalMsgMgr::Exit() {
    {
        Lock guard(m_lock);
        // All channels leave their rooms before the first one exits, while the shared IM client is
        // still there.
        for (auto& [type, channel] : m_signals) {
            channel->LeaveChannel();
        }
        for (auto& [type, channel] : m_signals) {
            // EXITING is set before Exit, so a channel that is closing is no longer counted as
            // joined and _Login turns it away.
            channel->SetState(SIGNAL_STATE_EXITING);
            channel->Exit();
        }
    }
    // The window goes last, since the channels were posting to it until their Exit.
    CloseCallBackWnd();
}

// The flag makes repeated calls harmless: the window is created once until CloseCallBackWnd
// destroys it.
bool CSignalMsgMgr::OpenCallBackWnd() {
    Lock guard(m_lock);
    if (!m_windowOpened) {
        m_windowOpened = true;
        CSignalMsgWnd::CreateInstance();
    }
    return true;
}

bool CSignalMsgMgr::CloseCallBackWnd() {
    Lock guard(m_lock);
    if (m_windowOpened) {
        CSignalMsgWnd::DestroyInstance();
        m_windowOpened = false;
    }
    return true;
}

// Failure records are kept only while a channel is down. The LOGINING state is set directly on the
// channel and bypasses this, so a record outlives the retries and is erased when the channel
// joins.
void CSignalMsgMgr::_SetSignalState(int type, int state) {
    auto found = m_signals.find(type);
    if (found != m_signals.end()) {
        found->second->SetState(state);
    }
    if (state != SIGNAL_STATE_FAILED && state != SIGNAL_STATE_LOGOUT && state != SIGNAL_STATE_KICKED) {
        m_failInfos.erase(type);
    }
}

// Picks one code for all failed channels: 2 outranks 3, and 3 outranks everything else. Scodes 3
// and 2 give 2, 4 and 3 give 3, 7 alone gives 4. Without records the result is 0.
int CSignalMsgMgr::_GetFailCode() {
    if (m_failInfos.empty()) {
        return 0;
    }
    bool kind3 = false;
    for (const auto& [type, info] : m_failInfos) {
        if (info.scode == 2) {
            return 2;
        }
        kind3 = kind3 || info.scode == 3;
    }
    return kind3 ? 3 : 4;
}

// A zero kind is none of 2, 3 or 6, so callers treat an unexplained failure as one worth retrying.
// As the record stays, _GetFailCode then answers 4 and not 0.
int CSignalMsgMgr::_FailKind(int type) {
    // A channel without a record gets a zero record, which stays.
    return m_failInfos[type].scode;
}

// True when no channel other than the excepted one can still carry messages or recover, and also
// when there is no other. A logged-out or logging-in channel doesn't count as failed. Passing -1
// excepts none.
bool CSignalMsgMgr::_AllFailed(int except) {
    for (auto& [type, channel] : m_signals) {
        if (type == except) {
            continue;
        }
        int state = channel->GetState();
        if (state != SIGNAL_STATE_FAILED && state != SIGNAL_STATE_KICKED) {
            return false;
        }
    }
    return true;
}

bool CSignalMsgMgr::_AnyJoined() {
    for (auto& [type, channel] : m_signals) {
        if (channel->GetState() == SIGNAL_STATE_JOINED) {
            return true;
        }
    }
    return false;
}

// Tries all channels, not just the one that fell; the state check in _Login sorts out those that
// need it.
void CSignalMsgMgr::_StartReLogin() {
    Loglane::InfoLog("CSignalMsgMgr::_StartReLogin");
    for (auto& [type, channel] : m_signals) {
        _Login(type, channel, true);
    }
}

// Decides what a failed login or join means. Called with m_lock held and the new state already
// set; it fills reports and doesn't call the handler itself.
void CSignalMsgMgr::_OnSignalFailState(int type, std::vector<Report>& reports) {
    auto failed = [&] {
        // Code and records are copied now, under the lock, so the handler gets the picture of this
        // moment even if states change before it is told.
        reports.push_back([code = _GetFailCode(), infos = m_failInfos](ISignalMsgEventHandler& handler) {
            handler.OnSignalFailed(code, infos);
        });
    };
    // The first login failed and the channel never joined, so _Login will refuse it from now on.
    // The handler hears of it only when no channel is left.
    if (m_joinCount[type] == 0 && m_loginCount[type] == 1) {
        if (_AllFailed(-1)) {
            failed();
        }
        return;
    }
    // Nothing has ever been joined, so there is no connection to restore and no retry is started
    // here.
    if (!m_joinedOnce) {
        if (_AllFailed(-1)) {
            failed();
        }
        return;
    }
    int kind = _FailKind(type);
    // With a single channel, kinds 2 and 3 end it; other kinds, such as 4, announce a reconnect
    // and log in again.
    if (m_signals.size() == 1) {
        if (kind == 2 || kind == 3) {
            failed();
        } else {
            reports.push_back([](ISignalMsgEventHandler& handler) { handler.OnSignalReconnecting(); });
            _StartReLogin();
        }
        return;
    }
    // Such a channel isn't retried on its own account, and the handler is told only if the others
    // are finished too.
    if (kind == 2 || kind == 3) {
        if (_AllFailed(type)) {
            failed();
        }
        return;
    }
    // While another channel is joined, messages still flow, so the retry below runs without the
    // handler being told.
    if (!_AnyJoined()) {
        reports.push_back([](ISignalMsgEventHandler& handler) { handler.OnSignalReconnecting(); });
    }
    _StartReLogin();
}

// Decides what a logout means, with m_lock held. Before the first join it is ignored, apart from
// the state and record already stored.
void CSignalMsgMgr::_OnSignalLogoutState(int type, std::vector<Report>& reports) {
    if (!m_joinedOnce) {
        return;
    }
    int kind = _FailKind(type);
    auto kicked = [&] {
        reports.push_back(
            [infos = m_failInfos](ISignalMsgEventHandler& handler) { handler.OnSignalFailed(6, infos); });
    };
    if (m_signals.size() == 1) {
        if (kind == 6) {
            kicked();
            // KICKED is a state _Login doesn't accept, so later rounds of _StartReLogin pass this
            // channel by. It also keeps the failure record.
            _SetSignalState(type, SIGNAL_STATE_KICKED);
        } else {
            reports.push_back([](ISignalMsgEventHandler& handler) { handler.OnSignalReconnecting(); });
            _StartReLogin();
        }
        return;
    }
    if (kind == 6) {
        // The channel itself is excepted because its state is still LOGOUT here, which _AllFailed
        // wouldn't count as failed.
        if (_AllFailed(type)) {
            kicked();
        }
        _SetSignalState(type, SIGNAL_STATE_KICKED);
        return;
    }
    if (!_AnyJoined()) {
        reports.push_back([](ISignalMsgEventHandler& handler) { handler.OnSignalReconnecting(); });
    }
    _StartReLogin();
}

// Must be called without m_lock, so that a handler taking its time, or calling the manager from
// another thread, doesn't block on it. Reports are told in the order they were collected.
void CSignalMsgMgr::_Tell(std::vector<Report>& reports) {
    if (reports.empty()) {
        return;
    }
    std::shared_ptr<ISignalMsgEventHandler> handler;
    {
        Lock guard(m_lock);
        // The strong pointer keeps the handler alive until the last report is told, even if its
        // owner lets go meanwhile.
        handler = m_handler.lock();
    }
    if (!handler) {
        return;  // a dead handler: the bookkeeping went on, nothing is told
    }
    for (const Report& report : reports) {
        report(*handler);
    }
}

void CSignalMsgMgr::onSignalLoginSuccess(int type, std::shared_ptr<KESTRIN::SignalLoginSuccess> record) {
    static std::atomic<bool> s_joinStep{false};
    // True only for the first login success in the process, so the step is logged once, whichever
    // channel or manager gets there first.
    if (!s_joinStep.exchange(true))
        Loglane::InfoLog("Join step: signalling login");
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onSignalLoginSuccess(signal=[%d];uid=[%u];fd=[%d])", type,
                         record->uid, record->fd);
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onSignalLoginSuccess(signal=[%d])", type);
    }
    Lock guard(m_lock);
    // A login alone doesn't make the channel usable: its state stays as it was until
    // onSignalChannelJoined. An event for a type without a channel is ignored.
    auto found = m_signals.find(type);
    if (found != m_signals.end()) {
        found->second->JoinChannel();
    }
}

void CSignalMsgMgr::onSignalLoginFailed(int type, std::shared_ptr<KESTRIN::SignalLoginFailed> record) {
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onSignalLoginFailed(signal=[%d];scode=[%d];ecode=[%d];msg=[%s])",
                         type, record->scode, record->ecode, record->msg.c_str());
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onSignalLoginFailed(signal=[%d])", type);
    }
    _OnSignalDown(type, SIGNAL_STATE_FAILED, FailInfoOf(record));
}

void CSignalMsgMgr::onSignalChannelJoinFailed(int type,
                                              std::shared_ptr<KESTRIN::SignalChannelJoinFailed> record) {
    if (record) {
        Loglane::InfoLog(
            "CSignalMsgMgr::onSignalChannelJoinFailed(signal=[%d];channelId=[%s];scode=[%d];ecode=[%d])",
            type, record->channelId.c_str(), record->scode, record->ecode);
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onSignalChannelJoinFailed(signal=[%d])", type);
    }
    // A refused join is handled just like a failed login, so the retry starts again from the
    // login.
    _OnSignalDown(type, SIGNAL_STATE_FAILED, FailInfoOf(record));
}

void CSignalMsgMgr::onSignalLogout(int type, std::shared_ptr<KESTRIN::SignalLogout> record) {
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onSignalLogout(signal=[%d];scode=[%d];ecode=[%d])", type,
                         record->scode, record->ecode);
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onSignalLogout(signal=[%d])", type);
    }
    _OnSignalDown(type, SIGNAL_STATE_LOGOUT, FailInfoOf(record));
}

// The common path of failures and logouts. State and codes are stored first, because the decisions
// read both. Example: types 1 and 2 are joined and 2 drops with scode 7; type 1 still carries
// messages, so no reconnect is reported, and only type 2 logs in again.
void CSignalMsgMgr::_OnSignalDown(int type, int state, std::optional<SignalFailInfo> info) {
    std::vector<Report> reports;
    {
        Lock guard(m_lock);
        _SetSignalState(type, state);
        if (info) {
            m_failInfos[type] = *info;
        }
        if (state == SIGNAL_STATE_LOGOUT) {
            _OnSignalLogoutState(type, reports);
        } else {
            _OnSignalFailState(type, reports);
        }
    }
    _Tell(reports);
}

void CSignalMsgMgr::onSignalChannelJoined(int type, std::shared_ptr<KESTRIN::SignalChannelJoin> record) {
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onSignalChannelJoined(signal=[%d];channelId=[%s])", type,
                         record->channelId.c_str());
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onSignalChannelJoined(signal=[%d])", type);
    }
    std::vector<Report> reports;
    {
        Lock guard(m_lock);
        m_joinedOnce = true;
        ++m_joinCount[type];
        // Read before the new state is set, or the channel would find itself joined and
        // OnSignalReady would never be told. A second channel joining beside a first gives no
        // further report.
        bool anyJoined = _AnyJoined();
        _SetSignalState(type, SIGNAL_STATE_JOINED);
        if (!anyJoined) {
            reports.push_back([](ISignalMsgEventHandler& handler) { handler.OnSignalReady(); });
        }
    }
    _Tell(reports);
}

void CSignalMsgMgr::onMessageChannelReceive(int type,
                                            std::shared_ptr<KESTRIN::SignalMessageChannelReceive> record) {
    if (!record) {
        Loglane::InfoLog("CSignalMsgMgr::onMessageChannelReceive(signal=[%d])", type);
        return;
    }
    Loglane::InfoLog(
        "CSignalMsgMgr::onMessageChannelReceive(signal=[%d];account=[%s];uid=[%u];channelId=[%s];msg=[%s])",
        type, LogExcerpt(record->account).c_str(), record->uid, LogExcerpt(record->channelId).c_str(),
        LogExcerpt(record->msg).c_str());
    // The uid is atomic and read without the lock. A channel may deliver the user's own messages
    // back, and these stop here.
    uint32_t own = m_currentUid.load();
    if (record->uid == own) {
        Loglane::InfoLog(
            "do not deal myself msg : CSignalMsgMgr::onMessageChannelReceive(signal=[%d];m_currentUid=[%u])",
            type, own);
        return;
    }
    if (record->msg.empty()) {
        Loglane::ErrorLog("CSignalMsgMgr::onMessageChannelReceive: an empty message was dropped");
        return;
    }
    std::vector<Report> reports;
    // Text and uid are copied into the report, so it doesn't depend on the record.
    reports.push_back([text = record->msg, uid = record->uid](ISignalMsgEventHandler& handler) {
        handler.OnReceiveMsg(text, uid);
    });
    _Tell(reports);
}

// Unlike channel messages, these aren't compared with the own uid; only empty ones are dropped.
void CSignalMsgMgr::onMessageInstantReceive(int type,
                                            std::shared_ptr<KESTRIN::SignalMessageInstantReceive> record) {
    if (!record) {
        Loglane::InfoLog("CSignalMsgMgr::onMessageInstantReceive(signal=[%d])", type);
        return;
    }
    Loglane::InfoLog("CSignalMsgMgr::onMessageInstantReceive(signal=[%d];account=[%s];uid=[%u];msg=[%s])",
                     type, LogExcerpt(record->account).c_str(), record->uid, LogExcerpt(record->msg).c_str());
    if (record->msg.empty()) {
        Loglane::ErrorLog("CSignalMsgMgr::onMessageInstantReceive: an empty message was dropped");
        return;
    }
    std::vector<Report> reports;
    reports.push_back([text = record->msg, uid = record->uid](ISignalMsgEventHandler& handler) {
        handler.OnReceiveMsg(text, uid);
    });
    _Tell(reports);
}

// Logged only: SendMsg keeps no list of pending messages that an ack would have to settle.
void CSignalMsgMgr::onMessageSendSuccess(int type,
                                         std::shared_ptr<KESTRIN::SignalMessageSendSuccess> record) {
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onMessageSendSuccess(signal=[%d];msgId=[%s])", type,
                         record->msgId.c_str());
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onMessageSendSuccess(signal=[%d])", type);
    }
}

// Logged only, too: the message isn't repeated, the channel keeps its state and the handler isn't
// told.
void CSignalMsgMgr::onMessageSendError(int type, std::shared_ptr<KESTRIN::SignalMessageSendError> record) {
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onMessageSendError(signal=[%d];ecode=[%d];msg=[%s])", type,
                         record->ecode, record->msgId.c_str());
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onMessageSendError(signal=[%d])", type);
    }
}

// Changes no state and starts no retry; that is left to the failure and logout events.
void CSignalMsgMgr::onSignalError(int type, std::shared_ptr<KESTRIN::SignalError> record) {
    if (record) {
        Loglane::InfoLog("CSignalMsgMgr::onSignalError(signal=[%d];ecode=[%d];name=[%s];desc=[%s])", type,
                         record->ecode, record->name.c_str(), record->desc.c_str());
    } else {
        Loglane::InfoLog("CSignalMsgMgr::onSignalError(signal=[%d])", type);
    }
}
