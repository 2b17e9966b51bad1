// The IM SDK's client wrapper: namespaces `nim` (client, talk, tools and the
// chat-room entry plug-in), `nim_chatroom` and `nim_http`. It loads
// "nim.dll", "nim_chatroom.dll" and "nim_tools_http.dll" by name on first
// use and calls their exported functions; callbacks run on the SDK's
// thread. Registering a callback (also clearing one) returns only when no
// callback of the SDK runs, unless it is done from a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nim {

// The engine answers a first login that succeeds twice, with step 1 and then step 3, and puts step
// 0 on failures, so a step means progress only together with result code 200.
enum NIMLoginStep {
    kNIMLoginStepLinking = 0,
    kNIMLoginStepLink = 1,
    kNIMLoginStepLogining = 2,
    kNIMLoginStepLogin = 3,
};

enum NIMKickReason {
    kNIMKickReasonSameGeneric = 1,
    kNIMKickReasonServerKick = 2,
    kNIMKickReasonKickBySelfOtherClient = 3,
};

// Logins, sends and chat rooms share these numbers. A team message, for instance, is answered with
// 200 when the broker takes it, 403 when the broker refuses it, 408 when publishing fails without
// a broker reason, 414 when it is malformed or too large, and 415 without a login.
enum NIMResCode {
    kNIMResSuccess = 200,
    kNIMResUidPassError = 302,
    kNIMResForbidden = 403,
    kNIMResNotExist = 404,
    kNIMResTimeoutError = 408,
    kNIMResParameterError = 414,
    kNIMResConnectionError = 415,
    kNIMResTeamApplySuccess = 508,
};

enum NIMLogoutType {
    kNIMLogoutChangeAccout = 1,
    kNIMLogoutKickout = 2,
    kNIMLogoutAppExit = 3,
    kNIMLogoutRelogin = 4,
};

enum NIMSessionType { kNIMSessionTypeP2P = 0, kNIMSessionTypeTeam = 1 };
enum NIMMessageType { kNIMMessageTypeText = 0 };
enum NIMMessageFeature { kNIMMessageFeatureDefault = 0, kNIMMessageFeatureLeaveMsg = 1 };

// retrying_ goes with code 415 after an interruption and means the session is still trying by
// itself; a Relogin made at that moment has no effect.
struct LoginRes {
    int res_code_ = 0;
    NIMLoginStep login_step_ = kNIMLoginStepLinking;
    bool relogin_ = false;
    bool retrying_ = false;
};

struct KickoutRes {
    int client_type_ = 0;
    int kick_reason_ = 0;
};

struct IMMessage {
    int rescode_ = 0;
    int feature_ = 0;
    std::string sender_accid_;
    std::string receiver_accid_;
    int session_type_ = 0;
    int type_ = 0;
    std::string content_;
    std::string client_msg_id_;
};

// msg_id_ repeats the client_msg_id of the message, which is how a caller matches an answer to its
// send when several are under way.
struct SendMessageArc {
    int rescode_ = 0;
    std::string talk_id_;
    std::string msg_id_;
};

struct SDKConfig {
    std::string database_encrypt_key_;
};

struct MessageSetting {};

class Client {
public:
    using LoginCallback = std::function<void(const LoginRes&)>;
    using LogoutCallback = std::function<void(int code)>;
    using KickoutCallback = std::function<void(const KickoutRes&)>;
    using DisconnectCallback = std::function<void()>;

    // False when the libraries cannot be loaded or the SDK refuses.
    static bool Init(const std::string& app_key, const std::string& app_data_dir,
                     const std::string& app_install_dir, const SDKConfig& config);
    // Rooms are closed before the login. From an ordinary thread the engine waits for its SDK
    // thread to end; from a callback it returns earlier, because that thread cannot wait for
    // itself.
    static void Cleanup();
    // False, and nothing issued, when the app key, account or token is empty.
    static bool Login(const std::string& app_key, const std::string& account, const std::string& token,
                      const LoginCallback& callback);
    // Uses the account and token of the last Login again. The engine ignores the call before any
    // login, after a Logout and while the session is still open; otherwise the outcome goes to the
    // RegAutoReloginCb callback, not to the one given to Login.
    static void Relogin();
    static void Logout(NIMLogoutType type, const LogoutCallback& callback);
    static void RegKickoutCb(const KickoutCallback& callback);
    static void RegDisconnectCb(const DisconnectCallback& callback);
    static void RegAutoReloginCb(const LoginCallback& callback);
};

class Talk {
public:
    using ReceiveMsgCallback = std::function<void(const IMMessage&)>;
    using SendMsgAckCallback = std::function<void(const SendMessageArc&)>;

    static void RegReceiveCb(const ReceiveMsgCallback& callback);
    static void RegAckCb(const SendMsgAckCallback& callback);
    static std::string CreateTextMessage(const std::string& receiver_id, NIMSessionType session_type,
                                         const std::string& client_msg_id, const std::string& content,
                                         const MessageSetting& setting, int64_t timetag = 0);
    // The publish runs on the caller's thread and can wait for the broker, so a user interface
    // thread may stall here. The result comes later through the RegAckCb callback.
    static void SendMsg(const std::string& json_msg);
};

class Tool {
public:
    static std::string GetUuid();
};

class PluginIn {
public:
    using ChatRoomRequestEnterCallback = std::function<void(int error_code, const std::string& result)>;
    // On code 200 the result is the entry data for ChatRoom::Enter, good for one entry into this
    // room. Without a login the code is 415, for a room id of zero or less it is 404, and the
    // result is then empty.
    static void ChatRoomRequestEnterAsync(int64_t room_id, const ChatRoomRequestEnterCallback& callback);
};

}  // namespace nim

namespace nim_chatroom {

// Reaching the last step is not success by itself: the engine reports step 5 with 200 for a joined
// room and also with 302 for a refused one. Step 1 with 403 means the entry data was not accepted.
enum NIMChatRoomEnterStep {
    kNIMChatRoomEnterStepInit = 1,
    kNIMChatRoomEnterStepServerConnecting = 2,
    kNIMChatRoomEnterStepServerConnectOver = 3,
    kNIMChatRoomEnterStepRoomAuthing = 4,
    kNIMChatRoomEnterStepRoomAuthOver = 5,
};

struct ChatRoomInfo {
    int64_t id_ = 0;
};

struct ChatRoomMemberInfo {
    std::string account_id_;
};

struct ChatRoomAnoymityEnterInfo {};

struct ChatRoomMessageSetting {};

struct ChatRoomMessage {
    int64_t room_id_ = 0;
    std::string from_id_;
    int msg_type_ = 0;
    std::string client_msg_id_;
    std::string msg_attach_;
    std::string msg_body_;
};

// The engine sends id 301 when a member enters and 302 when one leaves, with the account in the
// data's target_nick array. This 302 has nothing to do with the result code of the same number.
struct ChatRoomNotification {
    int id_ = 0;
    std::string data_;
};

class ChatRoom {
public:
    using EnterCallback = std::function<void(int64_t room_id, int step, int error_code,
                                             const ChatRoomInfo& info, const ChatRoomMemberInfo& my_info)>;
    using ExitCallback = std::function<void(int64_t room_id, int error_code, int exit_reason)>;
    using ReceiveMsgCallback = std::function<void(int64_t room_id, const ChatRoomMessage& message)>;
    using SendMsgAckCallback =
        std::function<void(int64_t room_id, int error_code, const ChatRoomMessage& message)>;
    using LinkConditionCallback = std::function<void(int64_t room_id, int condition)>;
    using NotificationCallback =
        std::function<void(int64_t room_id, const ChatRoomNotification& notification)>;

    static bool Init(const std::string& app_install_dir);
    static void Cleanup();
    static bool AnonymousEnter(int64_t room_id, const ChatRoomAnoymityEnterInfo& info,
                               const std::string& enter_data);
    // A true result only says that the request was queued; whether the room was entered is told by
    // the RegEnterCb callback.
    static bool Enter(int64_t room_id, const std::string& request_enter_data);
    // The exit callback follows only if the engine holds the room; for an unknown id nothing is
    // reported.
    static void Exit(int64_t room_id);
    static std::string CreateRoomMessage(int msg_type, const std::string& client_msg_id,
                                         const std::string& attach, const std::string& body,
                                         const ChatRoomMessageSetting& setting, int64_t timetag = 0);
    static void SendMsg(int64_t room_id, const std::string& json_msg);

    static void RegEnterCb(const EnterCallback& callback);
    static void RegExitCb(const ExitCallback& callback);
    static void RegReceiveMsgCb(const ReceiveMsgCallback& callback);
    static void RegSendMsgAckCb(const SendMsgAckCallback& callback);
    // Condition 0 reports that a room's connection was interrupted, 1 that the room was joined
    // again.
    static void RegLinkConditionCb(const LinkConditionCallback& callback);
    static void RegReceiveNotificationCb(const NotificationCallback& callback);
};

}  // namespace nim_chatroom

namespace nim_http {

bool Init(const std::string& folder = std::string());
void Uninit();

}  // namespace nim_http
