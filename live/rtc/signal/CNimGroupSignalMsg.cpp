/*
 * Runs a signalling channel over IM team messages and turns the SDK's answers into posted window
 * messages. Commands go down through CNimClientHolder, which shares the client with the chat-room
 * channel, or straight to nim::Talk. Answers come back through static callbacks that hold no
 * object, so they share one process-wide poster, one set of delayed login reports and one re-login
 * flag. Init must come before Login, and SetUser and SetChannel must have filled the ids before
 * Login, JoinChannel and SendMsg use them. Exit takes this apart in order: delays, poster, talk
 * callbacks, client.
 */
#include "CNimGroupSignalMsg.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "CAppPaths.h"
#include "CAppSettings.h"
#include "CNimClientHolder.h"
#include "CSignalPoster.h"
#include "KesClock.h"
#include "Loglane.h"
#include "SignalDefine.h"
#include "StringHelper.h"

namespace {

constexpr uint64_t kLoginReportDelayMs = 2000;

// Created on first use and never deleted, so a callback that arrives while the process is ending
// still finds a live object.
CSignalPoster& GroupPoster() {
    static CSignalPoster* poster = new CSignalPoster(SIGNAL_TYPE_NIM_GROUP);
    return *poster;
}

// Written by CallbackRelogin and read by Relogin. It starts false, so Relogin does nothing until
// the SDK has given up a re-login of its own.
std::atomic<bool> g_reloginAllowed{false};

// The delayed login reports: each waits its time on the clock unless
// cancelled; Exit cancels and joins them all.
class CDelayedReports {
public:
    // Clears the cancel flag, so reports can be started again after a CancelAll. The new thread's
    // first act is to take m_lock, so it begins its wait once Start has let go. Finished threads
    // stay in m_threads until CancelAll joins them.
    void Start() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancelled = false;
        m_threads.emplace_back([this] {
            std::unique_lock<std::mutex> wait(m_lock);
            // The predicate guards against spurious wake-ups and against a cancel that came before
            // the wait began. True means cancelled and nothing is posted; false means the full
            // delay ran out.
            if (m_changed.wait_for(wait, KesClock::ToReal(kLoginReportDelayMs),
                                   [this] { return m_cancelled; })) {
                return;
            }
            // Posting happens without the lock, so a slow post holds up neither Start nor the
            // other waiting reports.
            wait.unlock();
            GroupPoster().Post(WM_SIGNAL_LOGIN_SUCCESS, 0);
        });
    }
    // On return the threads taken here have ended: each was either woken and dropped its report,
    // or had finished its post.
    void CancelAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_cancelled = true;
            // The threads are moved out so that the joins run without m_lock. A woken thread needs
            // that lock to leave wait_for, and joining it with the lock held would deadlock.
            threads.swap(m_threads);
        }
        m_changed.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_cancelled = false;
    std::vector<std::thread> m_threads;
};

CDelayedReports& Delays() {
    static CDelayedReports* delays = new CDelayedReports();
    return *delays;
}

// Sorts the SDK code into the scode the manager decides by: 302 gives 3, 508 gives 2, anything
// else 4, so 415 becomes scode 4 with ecode 415. The manager retries after 4 but not after 2 or 3.
// The record travels as a raw pointer and isn't touched after Post.
void PostLoginFailed(int code) {
    auto* record = new KESTRIN::SignalLoginFailed();
    record->signal = SIGNAL_TYPE_NIM_GROUP;
    record->scode = code == 302 ? 3 : (code == 508 ? 2 : 4);
    record->ecode = code;
    Loglane::InfoLog("CNimGroupSignalMsg::CallbackLogin::Failed");
    GroupPoster().Post(WM_SIGNAL_LOGIN_FAILED, reinterpret_cast<WPARAM>(record));
}

}  // namespace

CNimGroupSignalMsg::CNimGroupSignalMsg(const std::string& appId, const std::string&) : ISignalMsg(appId) {}

// Covers a channel dropped without Exit; after Exit m_acquired is false and nothing is released
// twice. Release has to finish here, while the OnNim overrides the holder calls still exist.
CNimGroupSignalMsg::~CNimGroupSignalMsg() {
    if (m_acquired) {
        Delays().CancelAll();
        CNimClientHolder::Instance().Release(this, nullptr);
    }
}

bool CNimGroupSignalMsg::IsReloginAllowed() {
    return g_reloginAllowed.load();
}

// Keeps Acquire's answer in m_acquired, so that Exit and the destructor give back only what was
// really taken. The talk callbacks are registered whatever that answer was.
void CNimGroupSignalMsg::Init() {
    Loglane::InfoLog("CNimGroupSignalMsg::Init");
    std::string dataDir = UnicodeToUtf8(CAppPaths::GetInstance().GetExeDir()) + "/Logs";
    Loglane::InfoLog("%s", dataDir.c_str());
    m_acquired = CNimClientHolder::Instance().Acquire(this, m_appId, CAppSettings::GetText("NimTeamDbKey"));
    nim::Talk::RegReceiveCb(&CNimGroupSignalMsg::CallbackReceiveMsg);
    nim::Talk::RegAckCb(&CNimGroupSignalMsg::CallbackSendAck);
}

// A login the holder refuses to issue would never be answered, so a failed result is made up here
// and takes the normal CallbackLogin path.
void CNimGroupSignalMsg::Login() {
    if (!CNimClientHolder::Instance().Login(this, m_appId, m_account, m_token)) {
        nim::LoginRes result;
        result.res_code_ = nim::kNIMResUidPassError;
        CallbackLogin(result);
    }
}

// Returns without any event while the flag is false, leaving the connection to the SDK's own
// retries.
void CNimGroupSignalMsg::Relogin() {
    if (!g_reloginAllowed.load()) {
        return;
    }
    Loglane::InfoLog("CNimGroupSignalMsg::Relogin -> nim::Client::Relogin");
    CNimClientHolder::Instance().Relogin();
}

// The posted event matters to the manager: a channel counts as joined, and gets messages to send,
// only after its join has been reported.
bool CNimGroupSignalMsg::JoinChannel() {
    auto* record = new KESTRIN::SignalChannelJoin();
    record->channelId = m_channelId;
    GroupPoster().Post(WM_SIGNAL_CHANNEL_JOIN, reinterpret_cast<WPARAM>(record));
    return true;
}

bool CNimGroupSignalMsg::LeaveChannel() {
    return true;
}

// Returns before the outcome is known; that comes later through CallbackSendAck.
void CNimGroupSignalMsg::SendMsg(const std::string& text) {
    nim::Talk::SendMsg(nim::Talk::CreateTextMessage(m_channelId, nim::kNIMSessionTypeTeam,
                                                    nim::Tool::GetUuid(), text, nim::MessageSetting(), 0));
}

void CNimGroupSignalMsg::Exit() {
    Loglane::InfoLog("CNimGroupSignalMsg::Exit");
    // A login report still waiting is dropped, and nothing is posted after
    // this returns.
    Delays().CancelAll();
    // Follows CancelAll, so a report that was already being posted still had its callback pointer.
    GroupPoster().Set(nullptr);
    // The talk callbacks go before Release, which may clean the client up.
    nim::Talk::RegReceiveCb(nullptr);
    nim::Talk::RegAckCb(nullptr);
    if (m_acquired) {
        // Cleared before the release so the destructor doesn't release a second time.
        m_acquired = false;
        CNimClientHolder::Instance().Release(this, &CNimGroupSignalMsg::CallBackLogoutCb);
    }
}

void CNimGroupSignalMsg::SetUser(std::string account, std::string token) {
    m_account = std::move(account);
    m_token = std::move(token);
}

void CNimGroupSignalMsg::SetChannel(std::string channelId) {
    m_channelId = std::move(channelId);
}

void CNimGroupSignalMsg::SetCallBack(ISignalMsgCallBack* callback) {
    GroupPoster().Set(callback);
}

// The SDK reports success for intermediate steps too. Only success at kNIMLoginStepLogin counts as
// logged in and starts the delayed report; earlier steps are passed over silently. Failures are
// posted at once, without the delay.
void CNimGroupSignalMsg::CallbackLogin(const nim::LoginRes& result) {
    if (result.res_code_ == nim::kNIMResSuccess) {
        if (result.login_step_ == nim::kNIMLoginStepLogin) {
            Loglane::InfoLog("CNimGroupSignalMsg::CallbackLogin::Success");
            Delays().Start();
        }
        return;
    }
    PostLoginFailed(result.res_code_);
}

void CNimGroupSignalMsg::CallbackRelogin(const nim::LoginRes& result) {
    static const char* const kSteps[] = {
        "CNimGroupSignalMsg::CallbackRelogin --> kNIMLoginStepLinking",
        "CNimGroupSignalMsg::CallbackRelogin --> kNIMLoginStepLink",
        "CNimGroupSignalMsg::CallbackRelogin --> kNIMLoginStepLogining",
        "CNimGroupSignalMsg::CallbackRelogin --> kNIMLoginStepLogin",
    };
    // Keeps the index inside the four entries of kSteps: step 3 logs the kNIMLoginStepLogin line,
    // step 4 logs nothing.
    if (result.login_step_ >= 0 && result.login_step_ <= 3) {
        Loglane::InfoLog("%s", kSteps[result.login_step_]);
    }
    if (result.res_code_ == nim::kNIMResSuccess) {
        if (result.login_step_ == nim::kNIMLoginStepLogin) {
            Loglane::InfoLog("CNimGroupSignalMsg::CallbackRelogin::Success");
            Delays().Start();
        }
        return;
    }
    // Decides who reconnects. While the SDK is still retrying, Relogin stays blocked. Once it has
    // stopped, Relogin is allowed unless the cause was a timeout or a connection error. With
    // relogin_ false the flag keeps its earlier value.
    if (result.relogin_) {
        Loglane::InfoLog("CNimGroupSignalMsg::CallbackRelogin:: relogin_ = true");
        if (result.retrying_) {
            Loglane::InfoLog("CNimGroupSignalMsg::CallbackRelogin:: retrying_ = true");
            g_reloginAllowed.store(false);
        } else {
            Loglane::InfoLog("CNimGroupSignalMsg::CallbackRelogin:: retrying_ = false");
            g_reloginAllowed.store(result.res_code_ != nim::kNIMResTimeoutError &&
                                   result.res_code_ != nim::kNIMResConnectionError);
        }
    } else {
        Loglane::InfoLog("CNimGroupSignalMsg::CallbackRelogin:: relogin_ = false");
    }
    // Posted after the flag is stored, because the manager may answer this failure with Relogin,
    // which reads the flag.
    PostLoginFailed(result.res_code_);
}

// Both reasons mean another client of the account took over. The manager takes scode 6 as final
// and doesn't log in again. Other reasons are only logged and change no state.
void CNimGroupSignalMsg::CallbackKickout(const nim::KickoutRes& result) {
    if (result.kick_reason_ == nim::kNIMKickReasonSameGeneric ||
        result.kick_reason_ == nim::kNIMKickReasonKickBySelfOtherClient) {
        auto* record = new KESTRIN::SignalLogout();
        record->signal = SIGNAL_TYPE_NIM_GROUP;
        record->scode = 6;
        record->ecode = 103;
        GroupPoster().Post(WM_SIGNAL_LOGOUT, reinterpret_cast<WPARAM>(record));
        Loglane::InfoLog("CNimGroupSignalMsg::CallbackKickout::kNIMKickReasonSameGeneric");
        return;
    }
    Loglane::InfoLog("CNimGroupSignalMsg::CallbackKickout::kNIMKickReasonServerKick");
}

// Raises no event, so the manager keeps the channel's state; the chat-room channel posts a logout
// here instead.
void CNimGroupSignalMsg::CallbackDisconnect() {
    Loglane::InfoLog("CNimGroupSignalMsg::CallbackDisconnect");
}

void CNimGroupSignalMsg::CallbackReceiveMsg(const nim::IMMessage& message) {
    Loglane::InfoLog("CNimGroupSignalMsg::CallbackReceiveMsg(msgType[%d], msg[%s])", message.feature_,
                     LogExcerpt(message.content_).c_str());
    // Messages with another feature than the default one are logged and dropped.
    if (message.feature_ != nim::kNIMMessageFeatureDefault) {
        return;
    }
    // The manager knows senders by number, so an account that doesn't parse as a uid cannot be
    // passed on. Own messages are not filtered here; the manager does that.
    uint32_t uid = 0;
    if (!ParseSignalUid(message.sender_accid_, uid)) {
        Loglane::ErrorLog("CNimGroupSignalMsg::CallbackReceiveMsg: a sender that is no uid was dropped");
        return;
    }
    auto* record = new KESTRIN::SignalMessageChannelReceive();
    record->uid = uid;
    record->msg = message.content_;
    GroupPoster().Post(WM_SIGNAL_CHANNEL_RECEIVE, reinterpret_cast<WPARAM>(record));
}

// Success carries no record, which the manager's handler accepts. Neither outcome leads to a
// resend.
void CNimGroupSignalMsg::CallbackSendAck(const nim::SendMessageArc& arc) {
    if (arc.rescode_ == nim::kNIMResSuccess) {
        GroupPoster().Post(WM_SIGNAL_SEND_SUCCESS, 0);
        return;
    }
    auto* record = new KESTRIN::SignalMessageSendError();
    record->ecode = arc.rescode_;
    GroupPoster().Post(WM_SIGNAL_SEND_ERROR, reinterpret_cast<WPARAM>(record));
}

void CNimGroupSignalMsg::CallBackLogoutCb(int code) {
    Loglane::InfoLog("CNimGroupSignalMsg::CallBackLogoutCb");
    Loglane::InfoLog(code == nim::kNIMResSuccess ? "CNimGroupSignalMsg::CallBackLogoutCb::Successed"
                                                 : "CNimGroupSignalMsg::CallBackLogoutCb::Failed");
}
