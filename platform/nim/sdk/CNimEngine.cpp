/*
 * Runs one account's login, its team messages and its chat rooms over the rtcnet core, and answers
 * through C callbacks that mostly carry JSON text. Public requests are queued on m_loop by _Post,
 * and the login and room state is changed there; work posted before Init is dropped. Sends publish
 * on the caller's thread, unless that is a connection's thread, and post their acknowledgement.
 * Login events call the engine directly, while room events are posted first. Callbacks run under
 * m_dispatchLock, which is what lets Register swap one without racing a call.
 */
#include "CNimEngine.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "KesClock.h"
#include "Loglane.h"
#include "NimJson.h"
#include "RtcNetNames.h"

namespace KesNim {

using KesRtcNet::Account;

namespace {

constexpr int kOk = 200;
constexpr int kNotAuthorized = 302;  // the account or its token was refused
constexpr int kForbidden = 403;
constexpr int kNoRoom = 404;
constexpr int kTimeout = 408;
constexpr int kBadArgument = 414;
constexpr int kNoConnection = 415;
constexpr int kStepLink = 1;
constexpr int kStepLogin = 3;
constexpr int kEnterStepInit = 1;
constexpr int kEnterStepDone = 5;
constexpr int kKickSameGeneric = 1;
// These are ids of room notifications, not result codes; 302 here and kNotAuthorized travel in
// different fields and never stand for each other.
constexpr int kNotifyMemberIn = 301;
constexpr int kNotifyMemberExit = 302;
constexpr uint64_t kLoginWindowMs = 30000;
constexpr uint64_t kReloginGiveUpMs = 60000;
// How long the automatic re-login lasts, when a test that cuts a connection
// for longer wants the give-up sooner than the service's minute.
const char* const kGiveUpVariable = "KES_NIM_RELOGIN_GIVE_UP_MS";
// Teams and chat rooms share the room level of a topic, so the prefix keeps team 42 ("team-42")
// apart from chat room 42 ("room-42"). _OnMessage relies on it to pick out team messages.
const char* const kTeamPrefix = "team-";
const char* const kRoomPrefix = "room-";

using KesNimJson::CJsonObject;
using KesNimJson::CJsonWriter;
using KesNimJson::Json;

Json NewObject() {
    return Json(cJSON_CreateObject(), &cJSON_Delete);
}

// cJSON allocates the text, so it is copied and then released with cJSON_free. A failed print
// gives an empty string rather than a null pointer.
std::string Print(const Json& json) {
    char* text = cJSON_PrintUnformatted(json.get());
    std::string result = text != nullptr ? text : "";
    cJSON_free(text);
    return result;
}

// The generator is shared and not thread-safe by itself, hence the lock. Masking with 15 keeps
// four bits, an index from 0 to 15 into the sixteen digits, so the result has 32 characters.
std::string RandomText() {
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        text += kHex[random() & 15];
    }
    return text;
}

}  // namespace

// The order of the members matters: they are destroyed in reverse, so the room goes before the
// events object it was given as a raw pointer. The serial tells this entry from an earlier or
// later one for the same room id.
struct CNimEngine::Room {
    uint64_t serial = 0;
    std::unique_ptr<CRoomEvents> events;
    std::shared_ptr<KesRtcNet::CRoom> room;
    bool entered = false;
};

class CNimEngine::CLoginEvents : public KesRtcNet::ILoginSessionEvents {
public:
    explicit CLoginEvents(CNimEngine* engine) : m_engine(engine) {}
    void OnLoggedIn(int) override { m_engine->_OnLoggedIn(); }
    void OnReconnected() override { m_engine->_OnReconnected(); }
    void OnInterrupted() override { m_engine->_OnInterrupted(); }
    void OnLoginFailed(bool refused) override { m_engine->_OnLoginEnded(refused, false, false); }
    // m_relogin has to be set before _OnLoginEnded, because _ReportLogin chooses the callback by
    // it. A login that worked and is later refused thus reaches autoRelogin with 302, while a
    // first login that fails goes through OnLoginFailed to the callback given to Login.
    void OnLoggedOut(ELost why) override {
        // Whatever ends a login that was made reports as a re-login.
        m_engine->m_relogin = m_engine->m_relogin || why != ELost::kKicked;
        m_engine->_OnLoginEnded(why == ELost::kRefused, why == ELost::kKicked, why == ELost::kGaveUp);
    }
    void OnMessage(const std::string& topic, const std::string& payload) override {
        m_engine->_OnMessage(topic, payload);
    }

private:
    CNimEngine* m_engine;
};

// Each task captures the engine, room id and serial by value and never this object, which may be
// destroyed with its Room while the task still waits in the queue.
class CNimEngine::CRoomEvents : public KesRtcNet::IRoomEvents {
public:
    CRoomEvents(CNimEngine* engine, int64_t roomId, uint64_t serial)
        : m_engine(engine), m_roomId(roomId), m_serial(serial) {}
    void OnRoomJoined(bool again) override {
        m_engine->_Post([e = m_engine, r = m_roomId, s = m_serial, again] { e->_OnRoomJoined(r, s, again); });
    }
    void OnRoomRefused(int) override {
        m_engine->_Post([e = m_engine, r = m_roomId, s = m_serial] { e->_OnRoomRefused(r, s); });
    }
    void OnRoomInterrupted() override {
        m_engine->_Post([e = m_engine, r = m_roomId] {
            std::lock_guard<std::mutex> dispatch(e->m_dispatchLock);
            if (e->roomLink.func != nullptr) {
                e->roomLink.func(r, 0, e->roomLink.userData);
            }
        });
    }
    void OnMemberJoined(const KesRtcNet::Member& member) override {
        m_engine->_Post(
            [e = m_engine, r = m_roomId, a = member.account.account] { e->_OnRoomMember(r, a, true); });
    }
    void OnMemberLeft(const KesRtcNet::Member& member, bool) override {
        m_engine->_Post(
            [e = m_engine, r = m_roomId, a = member.account.account] { e->_OnRoomMember(r, a, false); });
    }
    // Passing true lets an idle loop handle the message at once on the connection's thread instead
    // of through the queue.
    void OnRoomMessage(const Account& sender, const std::string& text) override {
        m_engine->_Post(
            [e = m_engine, r = m_roomId, a = sender.account, text] { e->_OnRoomMessage(r, a, text); }, true);
    }

private:
    CNimEngine* m_engine;
    int64_t m_roomId;
    uint64_t m_serial;
};

// The one engine outlives Init and Cleanup cycles, and Cleanup leaves the registered callbacks in
// place, so they still apply after a new Init.
CNimEngine& CNimEngine::Instance() {
    static CNimEngine engine;
    return engine;
}

CNimEngine::~CNimEngine() {
    Cleanup();
}

// Without a loop the call is dropped silently and its callback never comes. Posting under m_lock
// keeps Cleanup from taking the loop away between the test and the Post.
void CNimEngine::_Post(std::function<void()> call, bool here) {
    KesRtcNet::CTaskLoop* loop;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_loop) {
            return;
        }
        if (!here) {
            m_loop->Post(std::move(call));
            return;
        }
        loop = m_loop.get();
    }
    // Outside the lock, which the task may take. The loop outlives this
    // call: it closes the connection whose thread this is before it ends.
    loop->RunOrPost(std::move(call));
}

// m_dispatchLock is not recursive, so nothing that runs inside a callback may dispatch again
// directly; public calls made there post their work instead. Handlers test the registered function
// inside the call, under the lock, so that they see what Register last set.
void CNimEngine::_Dispatch(const std::function<void()>& call) {
    std::lock_guard<std::mutex> dispatch(m_dispatchLock);
    call();
}

// On the loop thread the caller is a callback that already holds m_dispatchLock, and locking it
// again would deadlock, so the change is made directly. m_lock is released before the dispatch
// lock is taken, because a callback holds the dispatch lock while its own calls take m_lock.
void CNimEngine::Register(const std::function<void()>& change) {
    bool onLoop;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        onLoop = m_loop && m_loop->IsLoopThread();
    }
    if (onLoop) {
        change();
        return;
    }
    std::lock_guard<std::mutex> dispatch(m_dispatchLock);
    change();
}

// Only a missing app key makes this fail. A repeated Init returns true and keeps the first app key
// and loop. A data directory that cannot be created is ignored, since the error_code overload
// reports instead of throwing.
bool CNimEngine::Init(const std::string& dataDir, const std::string& config) {
    std::lock_guard<std::mutex> life(m_lifeLock);
    CJsonObject root;
    std::string appKey = root.Read(config) ? root.Text("app_key") : "";
    if (appKey.empty()) {
        Loglane::ErrorLog("nim: client initialisation without an app key");
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_loop) {
        return true;  // already initialised
    }
    if (!dataDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(dataDir, error);
    }
    m_app = appKey;
    m_giveUpMs = kReloginGiveUpMs;
    // Text that is not a number reads as 0 and, like a negative value, keeps the default: "5000"
    // gives up after five seconds, "abc" after the usual 60000 ms.
    if (const char* giveUp = getenv(kGiveUpVariable); giveUp != nullptr && atoll(giveUp) > 0) {
        m_giveUpMs = static_cast<uint64_t>(atoll(giveUp));
    }
    // The loop comes first because the session is built on a reference to it, and the events
    // object must exist before its pointer is handed over.
    m_loop = std::make_unique<KesRtcNet::CTaskLoop>();
    m_loginEvents = std::make_unique<CLoginEvents>(this);
    m_session = std::make_shared<KesRtcNet::CLoginSession>(*m_loop, m_loginEvents.get());
    Loglane::InfoLog("nim: client initialised");
    return true;
}

void CNimEngine::Cleanup() {
    std::lock_guard<std::mutex> life(m_lifeLock);
    std::unique_ptr<KesRtcNet::CTaskLoop> loop;
    std::shared_ptr<KesRtcNet::CLoginSession> session;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_loop) {
            return;
        }
        // The task keeps its own reference to the session, since m_session is moved away below,
        // possibly before the task runs. Rooms are closed before the login, and a pending login
        // callback is dropped without being called.
        m_loop->Post([this, session = m_session] {
            _CloseRooms();
            session->Close();
            m_issued.clear();
            m_loginDone = Callback<nim_json_cb_func>();
        });
        if (m_loop->IsLoopThread()) {
            // From a callback: the thread ends after this task; its owner
            // cannot join itself, so the loop is joined by the next clean-up
            // or at exit.
            m_loop->Stop();
            return;
        }
        // Taking both pointers under m_lock makes later _Post calls do nothing and later team
        // sends report no connection. The stop has to wait until the lock is released, because the
        // closing task needs it in _CloseRooms.
        loop = std::move(m_loop);
        session = std::move(m_session);
    }
    // The loop ends before the session it runs.
    loop->Stop();
    Loglane::InfoLog("nim: client cleaned up");
}

Account CNimEngine::_Self() const {
    return Account{KesRtcNet::kServiceNim, m_app, m_account};
}

void CNimEngine::Login(const std::string& app, const std::string& account, const std::string& token,
                       Callback<nim_json_cb_func> done) {
    // Everything of the previous login is closed before its account is overwritten, and the new
    // callback replaces one that is still pending. The app key given here also replaces the one
    // from Init.
    _Post([this, app, account, token, done] {
        _CloseRooms();
        m_session->Close();
        m_app = app;
        m_account = account;
        m_token = token;
        m_loginDone = done;
        _StartLogin(false);
    });
}

// Logout clears m_account, so a Relogin after it does nothing.
void CNimEngine::Relogin() {
    _Post([this] {
        if (m_account.empty() || m_session->IsOpen()) {
            return;  // never logged in, or the client is still trying by itself
        }
        _StartLogin(true);
    });
}

// The flag decides who hears the outcome: false sends it to the callback given to Login, true to
// autoRelogin. The filter's two + levels match any room level and any sender, which gives the five
// levels that _OnMessage expects.
void CNimEngine::_StartLogin(bool relogin) {
    m_relogin = relogin;
    KesRtcNet::LoginSessionConfig config;
    config.client.userName = _Self().UserName();
    config.client.password = m_token;
    config.client.loginMarker = true;
    // Every team of the application is read from here.
    config.filters.push_back("kes/" + _Self().ServiceLevel() + "/+/" + KesRtcNet::kTeamMessageKind + "/+");
    config.attemptMs = kLoginWindowMs;
    config.giveUpMs = m_giveUpMs;
    m_session->Start(std::move(config));
}

void CNimEngine::_ReportLogin(int code, int step, bool retrying) {
    std::string text = CJsonWriter()
                           .Integer("err_code", code)
                           .Integer("login_step", step)
                           .Bool("relogin", m_relogin)
                           .Bool("retrying", retrying)
                           .Done();
    // The callback of a first login is kept after an intermediate success and let go with the
    // final answer. A good login calls it with 200 and step 1, then with 200 and step 3, and
    // forgets it; a timeout calls it once with 408 and step 0.
    if (!m_relogin) {
        Callback<nim_json_cb_func> done = m_loginDone;
        if (code != kOk || step == kStepLogin) {
            m_loginDone = Callback<nim_json_cb_func>();
        }
        if (done.func != nullptr) {
            _Dispatch([&] { done.func(text.c_str(), done.userData); });
        }
        return;
    }
    _Dispatch([&] {
        if (autoRelogin.func != nullptr) {
            autoRelogin.func(text.c_str(), autoRelogin.userData);
        }
    });
}

void CNimEngine::_OnLoggedIn() {
    _ReportLogin(kOk, kStepLink, false);
    _ReportLogin(kOk, kStepLogin, false);
}

void CNimEngine::_OnReconnected() {
    m_relogin = true;
    _ReportLogin(kOk, kStepLogin, false);
}

// The application hears of the lost connection first and of the retry second. Setting m_relogin in
// between sends the 415 report, and whatever the retry brings, to autoRelogin instead of the login
// callback.
void CNimEngine::_OnInterrupted() {
    _Dispatch([&] {
        if (disconnect.func != nullptr) {
            disconnect.func("{}", disconnect.userData);
        }
    });
    m_relogin = true;
    _ReportLogin(kNoConnection, 0, true);
}

// Being kicked is tested first and gives a kickout callback but no login report. A refusal reports
// 302; giving up and timing out both report 408 and differ only in the log. Only the kicked case
// closes the chat rooms here.
void CNimEngine::_OnLoginEnded(bool refused, bool kicked, bool gaveUp) {
    if (kicked) {
        Loglane::InfoLog("nim: the account logged in elsewhere");
        _CloseRooms();
        std::string text =
            CJsonWriter().Integer("client_type", 1).Integer("reason_code", kKickSameGeneric).Done();
        _Dispatch([&] {
            if (kickout.func != nullptr) {
                kickout.func(text.c_str(), kickout.userData);
            }
        });
        return;
    }
    if (refused) {
        Loglane::InfoLog("nim: the service refused the account or its token");
        _ReportLogin(kNotAuthorized, 0, false);
        return;
    }
    if (gaveUp) {
        Loglane::InfoLog("nim: the automatic re-login gave up");
    } else {
        Loglane::InfoLog("nim: the login timed out");
    }
    _ReportLogin(kTimeout, 0, false);
}

void CNimEngine::_OnMessage(const std::string& topic, const std::string& payload) {
    // kes / n.<app> / r.team-<id> / t / <sender>; chat rooms come through
    // their own connections.
    std::vector<std::string> levels = KesRtcNet::SplitTopic(topic);
    // The prefix "r.team-" is seven characters long, so for the level "r.team-42" the rest handed
    // to Decode is "42". A topic of another shape is passed over without a log entry, since it is
    // not a team message.
    std::string prefix = std::string("r.") + kTeamPrefix;
    if (levels.size() != 5 || levels[2].compare(0, prefix.size(), prefix) != 0) {
        return;
    }
    std::string team;
    Account sender;
    if (!KesRtcNet::Decode(levels[2].substr(prefix.size()), team) ||
        !Account::FromUserName(levels[4], sender) || sender.app != m_app) {
        Loglane::ErrorLog("nim: a team message from no account of the application was dropped");
        return;
    }
    if (payload.size() > KesRtcNet::kMaxTextBytes) {
        Loglane::ErrorLog("nim: a team message of %zu bytes was dropped", payload.size());
        return;
    }
    CJsonObject wire;
    if (!wire.Read(payload) || !wire.IsString("msg_body")) {
        Loglane::ErrorLog("nim: a team message that is not one was dropped (%zu bytes)", payload.size());
        return;
    }
    int feature = wire.Int("feature");
    std::string content = CJsonWriter()
                              // The sender is the account the broker vouches for, never a field.
                              .Text("from_id", sender.account)
                              .Text("to_id", team)
                              .Integer("to_type", 1)
                              .Integer("msg_type", wire.Int("msg_type"))
                              .Integer("feature", feature)
                              .Text("client_msg_id", wire.Text("client_msg_id"))
                              .Text("msg_body", wire.Text("msg_body"))
                              .Done();
    std::string text =
        CJsonWriter().Integer("rescode", kOk).Integer("feature", feature).Value("content", content).Done();
    _Dispatch([&] {
        if (talkReceive.func != nullptr) {
            talkReceive.func(text.c_str(), talkReceive.userData);
        }
    });
}

// The answer is 200 as soon as the session was closed here. A login callback still pending is
// discarded uncalled.
void CNimEngine::Logout(Callback<nim_json_cb_func> done) {
    _Post([this, done] {
        _CloseRooms();
        m_session->Close();
        m_account.clear();
        m_loginDone = Callback<nim_json_cb_func>();
        if (done.func != nullptr) {
            _Dispatch([&] { done.func("{\"err_code\":200}", done.userData); });
        }
    });
}

void CNimEngine::SendTeamMessage(const std::string& message) {
    if (KesRtcNet::CClient::IsNetworkThread()) {
        // Called from a callback run on a connection's thread, which must
        // stay free to bring the broker's answer: the loop sends it.
        _Post([this, message] { SendTeamMessage(message); });
        return;
    }
    CJsonObject root;
    bool read = root.Read(message);
    std::string team = root.Text("to_id");
    std::string id = root.Text("client_msg_id");
    // The code starts as a bad argument and holds for unreadable JSON or an empty to_id. A
    // readable message moves on to no connection, goes back to a bad argument if its text is too
    // large, and gets the publish result only when the session has a user name.
    int code = kBadArgument;
    if (read && !team.empty()) {
        std::string text = CJsonWriter()
                               .Integer("msg_type", root.Int("msg_type"))
                               .Integer("feature", 0)
                               .Text("client_msg_id", id)
                               .Text("msg_body", root.Text("msg_body"))
                               .Done();
        // The pointer is copied under m_lock and used outside it, so a slow publish blocks no
        // other user of the lock and a Cleanup meanwhile cannot destroy the session under it.
        std::shared_ptr<KesRtcNet::CLoginSession> session;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            session = m_session;
        }
        std::string userName = session ? session->UserName() : std::string();
        code = kNoConnection;
        if (text.size() > KesRtcNet::kMaxTextBytes) {
            // The service takes no message this large.
            Loglane::ErrorLog("nim: a team message of %zu bytes was refused", text.size());
            code = kBadArgument;
        } else if (!userName.empty()) {
            // The sender is rebuilt from the session's user name, because m_account belongs to the
            // SDK thread and this code usually runs on the caller's.
            Account self;
            Account::FromUserName(userName, self);
            int reason = session->Publish(
                KesRtcNet::RoomTopic(self, kTeamPrefix + team, KesRtcNet::kTeamMessageKind, userName), text);
            // Reasons 0 to 127 count as delivered, 128 and above as refused by the broker, and
            // negative ones as no answer: 16 becomes 200, 135 becomes 403 and -1 becomes 408.
            code = reason >= 0 && reason < 128 ? kOk : (reason < 0 ? kTimeout : kForbidden);
        }
    }
    // Failures are acknowledged too, through the loop like successes, so talkAck runs under the
    // dispatch lock and not inside the sender's call.
    _Post([this, code, team, id] {
        std::string text =
            CJsonWriter().Integer("rescode", code).Text("talk_id", team).Text("msg_id", id).Done();
        _Dispatch([&] {
            if (talkAck.func != nullptr) {
                talkAck.func(text.c_str(), talkAck.userData);
            }
        });
    });
}

// The data binds a fresh nonce to one room id, and EnterRoom accepts it only while the nonce is in
// m_issued. A nonce stays there until it is used or Cleanup empties the set. On failure the
// callback still runs, with an empty string as data.
void CNimEngine::RequestEnter(int64_t roomId, Callback<nim_request_enter_cb_func> done) {
    _Post([this, roomId, done] {
        int code = kOk;
        std::string data;
        if (!m_session->IsLoggedIn()) {
            code = kNoConnection;
        } else if (roomId <= 0) {
            code = kNoRoom;  // the service has no such room
        } else {
            std::string nonce = RandomText();
            m_issued.insert(nonce);
            data = CJsonWriter()
                       .Text("room", std::to_string(roomId))
                       .Text("accid", m_account)
                       .Text("token", m_token)
                       .Text("nonce", nonce)
                       .Done();
        }
        if (done.func != nullptr) {
            _Dispatch([&] { done.func(code, data.c_str(), done.userData); });
        }
    });
}

bool CNimEngine::EnterRoom(int64_t roomId, const std::string& enterData) {
    _Post([this, roomId, enterData] {
        CJsonObject root;
        root.Read(enterData);
        std::string nonce = root.Text("nonce");
        // All three conditions must hold. Data issued for room 7 but given with room 8 fails the
        // comparison of "7" with "8" and is answered with step 1 and 403; its nonce is not used
        // up, since the erase comes after this check.
        bool issued =
            !nonce.empty() && m_issued.count(nonce) != 0 && root.Text("room") == std::to_string(roomId);
        if (!issued) {
            Loglane::ErrorLog("nim: chat room %lld: entry data that was not issued for it was refused",
                              static_cast<long long>(roomId));
            _Dispatch([&] {
                if (roomEnter.func != nullptr) {
                    roomEnter.func(roomId, kEnterStepInit, kForbidden, "{}", "{}", roomEnter.userData);
                }
            });
            return;
        }
        // Removing the nonce before joining makes the data good for one entry; using it again is
        // answered with 403.
        m_issued.erase(nonce);
        auto old = m_rooms.find(roomId);
        if (old != m_rooms.end()) {
            std::shared_ptr<Room> previous = old->second;
            m_rooms.erase(old);
            std::lock_guard<std::mutex> sending(m_sendLock);
            previous->room->Leave();
        }
        auto entry = std::make_shared<Room>();
        // A fresh serial makes late join and refusal events of a replaced connection harmless: a
        // queued event with serial 4 is ignored once the room's entry has serial 5.
        entry->serial = ++m_roomSerial;
        entry->events = std::make_unique<CRoomEvents>(this, roomId, entry->serial);
        entry->room = std::make_shared<KesRtcNet::CRoom>(
            Account{KesRtcNet::kServiceNim, m_app, root.Text("accid")}, root.Text("token"),
            kRoomPrefix + std::to_string(roomId), entry->events.get());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_rooms[roomId] = entry;
        }
        // The outcome arrives later through CRoomEvents, as roomEnter with the final step and
        // either 200 or 302.
        entry->room->Join(root.Text("accid"));
    });
    return true;
}

// Only the first join of an entry is reported as an entry. A join after an interruption reports
// link condition 1, the counterpart of the 0 sent by OnRoomInterrupted.
void CNimEngine::_OnRoomJoined(int64_t roomId, uint64_t serial, bool again) {
    auto found = m_rooms.find(roomId);
    if (found == m_rooms.end() || found->second->serial != serial) {
        return;
    }
    if (again) {
        _Dispatch([&] {
            if (roomLink.func != nullptr) {
                roomLink.func(roomId, 1, roomLink.userData);
            }
        });
        return;
    }
    found->second->entered = true;
    std::string room = "{\"id\":" + std::to_string(roomId) + "}";
    _Dispatch([&] {
        if (roomEnter.func != nullptr) {
            roomEnter.func(roomId, kEnterStepDone, kOk, room.c_str(), "{}", roomEnter.userData);
        }
    });
}

void CNimEngine::_OnRoomRefused(int64_t roomId, uint64_t serial) {
    auto found = m_rooms.find(roomId);
    if (found == m_rooms.end() || found->second->serial != serial) {
        return;
    }
    // This reference keeps the entry alive after the erase, which would otherwise destroy the room
    // before Leave is called on it.
    std::shared_ptr<Room> entry = found->second;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rooms.erase(found);
    }
    {
        // m_lock is already released here. SendRoomMessage takes m_sendLock first and m_lock
        // inside it, so holding them the other way round could deadlock.
        std::lock_guard<std::mutex> sending(m_sendLock);
        entry->room->Leave();
    }
    _Dispatch([&] {
        if (roomEnter.func != nullptr) {
            roomEnter.func(roomId, kEnterStepDone, kNotAuthorized, "{}", "{}", roomEnter.userData);
        }
    });
}

// The sender comes from the connection's event and not from a field of the payload. A message
// still queued when its room was left finds no entry and is dropped.
void CNimEngine::_OnRoomMessage(int64_t roomId, const std::string& sender, const std::string& payload) {
    if (m_rooms.count(roomId) == 0) {
        return;
    }
    CJsonObject wire;
    if (!wire.Read(payload)) {
        Loglane::ErrorLog("nim: chat room %lld: a message that is not one was dropped (%zu bytes)",
                          static_cast<long long>(roomId), payload.size());
        return;
    }
    std::string text = CJsonWriter()
                           .Integer("room_id", roomId)
                           .Text("from_id", sender)
                           .Integer("msg_type", wire.Int("msg_type"))
                           .Text("client_msg_id", wire.Text("client_msg_id"))
                           .Text("msg_attach", wire.Text("msg_attach"))
                           .Text("body", wire.Text("body"))
                           .Done();
    _Dispatch([&] {
        if (roomMessage.func != nullptr) {
            roomMessage.func(roomId, text.c_str(), roomMessage.userData);
        }
    });
}

// For account "ann" joining, the text is {"id":301,"data":{"target_nick":["ann"]}}. The nested
// object, array and string belong to the root once added, so freeing the root frees them all.
void CNimEngine::_OnRoomMember(int64_t roomId, const std::string& account, bool joined) {
    Json root = NewObject();
    cJSON_AddNumberToObject(root.get(), "id", joined ? kNotifyMemberIn : kNotifyMemberExit);
    cJSON* data = cJSON_AddObjectToObject(root.get(), "data");
    cJSON* nicks = cJSON_AddArrayToObject(data, "target_nick");
    cJSON_AddItemToArray(nicks, cJSON_CreateString(account.c_str()));
    std::string text = Print(root);
    _Dispatch([&] {
        if (roomNotification.func != nullptr) {
            roomNotification.func(roomId, text.c_str(), roomNotification.userData);
        }
    });
}

// A room that is not held gives no exit callback. Erasing before Leave means a send that starts
// afterwards finds no room and is answered with 404, while one already publishing is waited for on
// m_sendLock.
void CNimEngine::ExitRoom(int64_t roomId) {
    _Post([this, roomId] {
        auto found = m_rooms.find(roomId);
        if (found == m_rooms.end()) {
            return;
        }
        std::shared_ptr<Room> entry = found->second;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_rooms.erase(found);
        }
        {
            std::lock_guard<std::mutex> sending(m_sendLock);
            entry->room->Leave();
        }
        _Dispatch([&] {
            if (roomExit.func != nullptr) {
                roomExit.func(roomId, kOk, 0, roomExit.userData);
            }
        });
    });
}

void CNimEngine::SendRoomMessage(int64_t roomId, const std::string& message) {
    if (KesRtcNet::CClient::IsNetworkThread()) {
        _Post([this, roomId, message] { SendRoomMessage(roomId, message); });
        return;
    }
    CJsonObject root;
    int code = kBadArgument;
    bool read = root.Read(message);
    std::string id = root.Text("client_msg_id");
    if (read) {
        std::string wire = CJsonWriter()
                               .Integer("msg_type", root.Int("msg_type"))
                               .Text("client_msg_id", id)
                               .Text("msg_attach", root.Text("msg_attach"))
                               .Text("body", root.Text("body"))
                               .Done();
        // The lock is kept through SendMessage so that no Leave closes the connection in the
        // middle of a publish. Room sends therefore run one at a time, and a slow one holds up the
        // SDK thread when it wants to close a room.
        std::lock_guard<std::mutex> sending(m_sendLock);
        std::shared_ptr<KesRtcNet::CRoom> room;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_rooms.find(roomId);
            if (found != m_rooms.end()) {
                room = found->second->room;
            }
        }
        code = kNoRoom;
        if (room) {
            int reason = room->SendMessage(wire);
            code = reason >= 0 && reason < 128 ? kOk : (reason < 0 ? kTimeout : kForbidden);
        }
    }
    // The acknowledgement names the message only by its client_msg_id; the room id and code are
    // separate arguments. It is posted after m_sendLock is released.
    _Post([this, roomId, code, id] {
        std::string text = CJsonWriter().Text("client_msg_id", id).Done();
        _Dispatch([&] {
            if (roomSendAck.func != nullptr) {
                roomSendAck.func(roomId, code, text.c_str(), roomSendAck.userData);
            }
        });
    });
}

// Returns before the rooms are closed, since the closing is only queued.
void CNimEngine::CleanupRooms() {
    _Post([this] { _CloseRooms(); });
}

// The swap empties m_rooms in one step, so new sends find no room while the old ones are being
// left. No roomExit is reported for these rooms. The local map is declared before the guard, so
// its entries are released after m_sendLock.
void CNimEngine::_CloseRooms() {
    std::map<int64_t, std::shared_ptr<Room>> rooms;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        rooms.swap(m_rooms);
    }
    std::lock_guard<std::mutex> sending(m_sendLock);
    for (auto& [id, entry] : rooms) {
        entry->room->Leave();
    }
}

}  // namespace KesNim
