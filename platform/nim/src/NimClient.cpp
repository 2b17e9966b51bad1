// nim::Client, nim::Talk, nim::Tool and nim::PluginIn over "nim.dll".
#include <cjson/cJSON.h>

#include <memory>

#include "CCallbackSlot.h"
#include "CNimLibraries.h"
#include "Loglane.h"
#include "NimJson.h"
#include "NimSdk.h"

namespace nim {

using KesNimWrapper::CCallbackSlot;
using KesNimWrapper::CPendingCalls;
using KesNimWrapper::NimFunctions;

namespace {

using KesNimJson::IntOf;
using KesNimJson::Json;
using KesNimJson::StringOf;

Json Parse(const char* text) {
    return Json(text != nullptr ? cJSON_Parse(text) : nullptr, &cJSON_Delete);
}

bool BoolOf(const cJSON* object, const char* name) {
    return cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(object, name));
}

LoginRes ReadLogin(const char* json) {
    LoginRes result;
    Json root = Parse(json);
    if (!root) {
        result.res_code_ = kNIMResParameterError;
        return result;
    }
    result.res_code_ = IntOf(root.get(), "err_code");
    result.login_step_ = static_cast<NIMLoginStep>(IntOf(root.get(), "login_step"));
    result.relogin_ = BoolOf(root.get(), "relogin");
    result.retrying_ = BoolOf(root.get(), "retrying");
    return result;
}

CCallbackSlot<Client::KickoutCallback>& KickoutSlot() {
    static auto* slot = new CCallbackSlot<Client::KickoutCallback>();
    return *slot;
}
CCallbackSlot<Client::DisconnectCallback>& DisconnectSlot() {
    static auto* slot = new CCallbackSlot<Client::DisconnectCallback>();
    return *slot;
}
CCallbackSlot<Client::LoginCallback>& ReloginSlot() {
    static auto* slot = new CCallbackSlot<Client::LoginCallback>();
    return *slot;
}
CCallbackSlot<Talk::ReceiveMsgCallback>& ReceiveSlot() {
    static auto* slot = new CCallbackSlot<Talk::ReceiveMsgCallback>();
    return *slot;
}
CCallbackSlot<Talk::SendMsgAckCallback>& AckSlot() {
    static auto* slot = new CCallbackSlot<Talk::SendMsgAckCallback>();
    return *slot;
}

void OnLogin(const char* json, const void* userData) {
    auto* holder = static_cast<Client::LoginCallback*>(const_cast<void*>(userData));
    if (!CPendingCalls::Instance().Has(holder)) {
        return;
    }
    LoginRes result = ReadLogin(json);
    bool last = result.res_code_ != kNIMResSuccess || result.login_step_ == kNIMLoginStepLogin;
    if (*holder) {
        (*holder)(result);
    }
    if (last && CPendingCalls::Instance().Take(holder)) {
        delete holder;
    }
}

void OnLogout(const char* json, const void* userData) {
    auto* holder = static_cast<Client::LogoutCallback*>(const_cast<void*>(userData));
    if (!CPendingCalls::Instance().Take(holder)) {
        return;
    }
    Json root = Parse(json);
    if (*holder) {
        (*holder)(root ? IntOf(root.get(), "err_code") : kNIMResParameterError);
    }
    delete holder;
}

void OnKickout(const char* json, const void*) {
    Json root = Parse(json);
    KickoutRes result;
    if (root) {
        result.client_type_ = IntOf(root.get(), "client_type");
        result.kick_reason_ = IntOf(root.get(), "reason_code");
    }
    if (auto callback = KickoutSlot().Get()) {
        callback(result);
    }
}

void OnDisconnect(const char*, const void*) {
    if (auto callback = DisconnectSlot().Get()) {
        callback();
    }
}

void OnAutoRelogin(const char* json, const void*) {
    if (auto callback = ReloginSlot().Get()) {
        callback(ReadLogin(json));
    }
}

void OnReceive(const char* json, const void*) {
    KesNimJson::CJsonObject root, content;
    if (json == nullptr || !root.Read(json) || !content.Read(root.Object("content"))) {
        Loglane::ErrorLog("nim wrapper: a received message without content was dropped");
        return;
    }
    IMMessage message;
    message.rescode_ = root.Int("rescode");
    message.feature_ = content.Int("feature");
    message.sender_accid_ = content.Text("from_id");
    message.receiver_accid_ = content.Text("to_id");
    message.session_type_ = content.Int("to_type");
    message.type_ = content.Int("msg_type");
    message.content_ = content.Text("msg_body");
    message.client_msg_id_ = content.Text("client_msg_id");
    if (auto callback = ReceiveSlot().Get()) {
        callback(message);
    }
}

void OnAck(const char* json, const void*) {
    Json root = Parse(json);
    SendMessageArc arc;
    if (root) {
        arc.rescode_ = IntOf(root.get(), "rescode");
        arc.talk_id_ = StringOf(root.get(), "talk_id");
        arc.msg_id_ = StringOf(root.get(), "msg_id");
    }
    if (auto callback = AckSlot().Get()) {
        callback(arc);
    }
}

void OnRequestEnter(int code, const char* result, const void* userData) {
    auto* holder = static_cast<PluginIn::ChatRoomRequestEnterCallback*>(const_cast<void*>(userData));
    if (!CPendingCalls::Instance().Take(holder)) {
        return;
    }
    if (*holder) {
        (*holder)(code, result != nullptr ? result : "");
    }
    delete holder;
}

}  // namespace

bool Client::Init(const std::string& app_key, const std::string& app_data_dir, const std::string&,
                  const SDKConfig& config) {
    const auto& f = NimFunctions();
    if (!f.client) {
        return false;
    }
    Json root(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "app_key", app_key.c_str());
    cJSON* global = cJSON_AddObjectToObject(root.get(), "global_config");
    cJSON_AddStringToObject(global, "db_encrypt_key", config.database_encrypt_key_.c_str());
    char* text = cJSON_PrintUnformatted(root.get());
    bool ok = f.client_init(app_data_dir.c_str(), "", text != nullptr ? text : "{}");
    cJSON_free(text);
    return ok;
}

void Client::Cleanup() {
    const auto& f = NimFunctions();
    if (!f.client) {
        return;
    }
    f.client_cleanup("");
    // The SDK's thread has ended: no answer comes any more.
    CPendingCalls::Instance().FreeAll();
}

bool Client::Login(const std::string& app_key, const std::string& account, const std::string& token,
                   const LoginCallback& callback) {
    const auto& f = NimFunctions();
    if (!f.client || app_key.empty() || account.empty() || token.empty()) {
        return false;
    }
    f.client_login(app_key.c_str(), account.c_str(), token.c_str(), "", &OnLogin,
                   CPendingCalls::Instance().Add(callback));
    return true;
}

void Client::Relogin() {
    if (NimFunctions().client) {
        NimFunctions().client_relogin("");
    }
}

void Client::Logout(NIMLogoutType type, const LogoutCallback& callback) {
    const auto& f = NimFunctions();
    if (!f.client) {
        return;
    }
    f.client_logout(type, "", &OnLogout, CPendingCalls::Instance().Add(callback));
}

void Client::RegKickoutCb(const KickoutCallback& callback) {
    KickoutSlot().Set(callback);
    if (NimFunctions().client) {
        NimFunctions().client_reg_kickout_cb("", &OnKickout, nullptr);
    }
}

void Client::RegDisconnectCb(const DisconnectCallback& callback) {
    DisconnectSlot().Set(callback);
    if (NimFunctions().client) {
        NimFunctions().client_reg_disconnect_cb("", &OnDisconnect, nullptr);
    }
}

void Client::RegAutoReloginCb(const LoginCallback& callback) {
    ReloginSlot().Set(callback);
    if (NimFunctions().client) {
        NimFunctions().client_reg_auto_relogin_cb("", &OnAutoRelogin, nullptr);
    }
}

void Talk::RegReceiveCb(const ReceiveMsgCallback& callback) {
    ReceiveSlot().Set(callback);
    if (NimFunctions().client) {
        NimFunctions().talk_reg_receive_cb("", &OnReceive, nullptr);
    }
}

void Talk::RegAckCb(const SendMsgAckCallback& callback) {
    AckSlot().Set(callback);
    if (NimFunctions().client) {
        NimFunctions().talk_reg_ack_cb("", &OnAck, nullptr);
    }
}

std::string Talk::CreateTextMessage(const std::string& receiver_id, NIMSessionType session_type,
                                    const std::string& client_msg_id, const std::string& content,
                                    const MessageSetting&, int64_t timetag) {
    return KesNimJson::CJsonWriter()
        .Text("to_id", receiver_id)
        .Integer("to_type", session_type)
        .Text("client_msg_id", client_msg_id)
        .Integer("msg_type", kNIMMessageTypeText)
        .Text("msg_body", content)
        .Integer("time", timetag)
        .Done();
}

void Talk::SendMsg(const std::string& json_msg) {
    if (NimFunctions().client) {
        NimFunctions().talk_send_msg(json_msg.c_str(), "", nullptr, nullptr);
    }
}

std::string Tool::GetUuid() {
    const auto& f = NimFunctions();
    if (!f.client) {
        return std::string();
    }
    char* uuid = f.tool_get_uuid();
    std::string result = uuid != nullptr ? uuid : "";
    f.global_free_buf(uuid);
    return result;
}

void PluginIn::ChatRoomRequestEnterAsync(int64_t room_id, const ChatRoomRequestEnterCallback& callback) {
    const auto& f = NimFunctions();
    if (!f.client) {
        return;
    }
    f.plugin_chatroom_request_enter_async(room_id, "", &OnRequestEnter,
                                          CPendingCalls::Instance().Add(callback));
}

}  // namespace nim
