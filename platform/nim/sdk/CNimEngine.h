// The IM SDK behind the exported functions, over the rtcnet core: a login
// connection of the account (with the login marker, so that a second login
// kicks the first), team messages on the team's scope, chat rooms as rooms
// of their own entered with data the entry request issued. One SDK thread
// runs every callback; sends run on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CClient.h"
#include "CLoginSession.h"
#include "CRoom.h"
#include "CTaskLoop.h"
#include "NimExports.h"

namespace KesNim {

template <typename F>
struct Callback {
    F func = nullptr;
    const void* userData = nullptr;
};

class CNimEngine {
public:
    static CNimEngine& Instance();
    ~CNimEngine();

    bool Init(const std::string& dataDir, const std::string& config);
    void Cleanup();
    void Login(const std::string& app, const std::string& account, const std::string& token,
               Callback<nim_json_cb_func> done);
    void Relogin();
    void Logout(Callback<nim_json_cb_func> done);
    void SendTeamMessage(const std::string& message);
    void RequestEnter(int64_t roomId, Callback<nim_request_enter_cb_func> done);
    bool EnterRoom(int64_t roomId, const std::string& enterData);
    void ExitRoom(int64_t roomId);
    void SendRoomMessage(int64_t roomId, const std::string& message);
    void CleanupRooms();

    // Replaces one callback once no callback runs.
    void Register(const std::function<void()>& change);

    Callback<nim_json_cb_func> kickout, disconnect, autoRelogin, talkReceive, talkAck;
    Callback<nim_chatroom_enter_cb_func> roomEnter;
    Callback<nim_chatroom_exit_cb_func> roomExit;
    Callback<nim_chatroom_room_json_cb_func> roomMessage, roomNotification;
    Callback<nim_chatroom_send_ack_cb_func> roomSendAck;
    Callback<nim_chatroom_link_cb_func> roomLink;

private:
    class CLoginEvents;
    class CRoomEvents;
    struct Room;

    CNimEngine() = default;
    // Runs `call` on the SDK thread under the dispatch lock.
    // `here`: a received message, run on the calling connection's thread
    // when the loop is idle.
    void _Post(std::function<void()> call, bool here = false);
    void _Dispatch(const std::function<void()>& call);

    // SDK thread.
    void _StartLogin(bool relogin);
    void _OnLoggedIn();
    void _OnReconnected();
    void _OnLoginEnded(bool refused, bool kicked, bool gaveUp);
    void _OnInterrupted();
    void _OnMessage(const std::string& topic, const std::string& payload);
    void _ReportLogin(int code, int step, bool retrying);
    void _CloseRooms();
    void _OnRoomJoined(int64_t roomId, uint64_t serial, bool again);
    void _OnRoomRefused(int64_t roomId, uint64_t serial);
    void _OnRoomMessage(int64_t roomId, const std::string& sender, const std::string& payload);
    void _OnRoomMember(int64_t roomId, const std::string& account, bool joined);

    KesRtcNet::Account _Self() const;

    std::mutex m_lifeLock;      // Init and Cleanup
    std::mutex m_dispatchLock;  // held while a callback runs
    std::mutex m_sendLock;      // held by sends and while a connection closes
    std::mutex m_lock;          // the pointers that sends read

    // SDK thread only, except the pointers read under m_lock by sends.
    std::string m_app, m_account, m_token;
    bool m_relogin = false;   // the running login reports as a re-login
    uint64_t m_giveUpMs = 0;  // how long the automatic re-login lasts, read at Init
    Callback<nim_json_cb_func> m_loginDone;
    std::unique_ptr<CLoginEvents> m_loginEvents;
    // The login's life cycle, on m_loop; read by sends under m_lock.
    std::shared_ptr<KesRtcNet::CLoginSession> m_session;
    std::set<std::string> m_issued;  // entry data handed out, by nonce
    uint64_t m_roomSerial = 0;
    std::map<int64_t, std::shared_ptr<Room>> m_rooms;

    std::unique_ptr<KesRtcNet::CTaskLoop> m_loop;  // under m_lifeLock and m_lock
};

}  // namespace KesNim
