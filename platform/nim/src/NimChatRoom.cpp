// nim_chatroom::ChatRoom over "nim_chatroom.dll", and nim_http over
// "nim_tools_http.dll".
#include <cjson/cJSON.h>

#include <memory>

#include "CCallbackSlot.h"
#include "CNimLibraries.h"
#include "Loglane.h"
#include "NimJson.h"
#include "NimSdk.h"

namespace nim_chatroom {

using KesNimWrapper::CCallbackSlot;
using KesNimWrapper::NimFunctions;

namespace {

using KesNimJson::IntOf;
using KesNimJson::Json;
using KesNimJson::StringOf;

Json Parse(const char* text) {
    return Json(text != nullptr ? cJSON_Parse(text) : nullptr, &cJSON_Delete);
}

ChatRoomMessage ReadMessage(int64_t roomId, const char* json) {
    ChatRoomMessage message;
    message.room_id_ = roomId;
    KesNimJson::CJsonObject root;
    if (json != nullptr && root.Read(json)) {
        message.from_id_ = root.Text("from_id");
        message.msg_type_ = root.Int("msg_type");
        message.client_msg_id_ = root.Text("client_msg_id");
        message.msg_attach_ = root.Text("msg_attach");
        message.msg_body_ = root.Text("body");
    }
    return message;
}

template <typename F>
CCallbackSlot<F>& Slot() {
    static auto* slot = new CCallbackSlot<F>();
    return *slot;
}

// Distinct slot types for callbacks of the same signature.
struct EnterSlot {
    ChatRoom::EnterCallback f;
};
struct ExitSlot {
    ChatRoom::ExitCallback f;
};
struct ReceiveSlot {
    ChatRoom::ReceiveMsgCallback f;
};
struct AckSlot {
    ChatRoom::SendMsgAckCallback f;
};
struct LinkSlot {
    ChatRoom::LinkConditionCallback f;
};
struct NotifySlot {
    ChatRoom::NotificationCallback f;
};

void OnEnter(int64_t roomId, int step, int code, const char* roomInfo, const char* memberInfo, const void*) {
    ChatRoomInfo info;
    info.id_ = roomId;
    ChatRoomMemberInfo member;
    Json root = Parse(memberInfo);
    if (root) {
        member.account_id_ = StringOf(root.get(), "account_id");
    }
    (void)roomInfo;
    if (auto callback = Slot<EnterSlot>().Get().f) {
        callback(roomId, step, code, info, member);
    }
}

void OnExit(int64_t roomId, int code, int reason, const void*) {
    if (auto callback = Slot<ExitSlot>().Get().f) {
        callback(roomId, code, reason);
    }
}

void OnReceive(int64_t roomId, const char* json, const void*) {
    if (auto callback = Slot<ReceiveSlot>().Get().f) {
        callback(roomId, ReadMessage(roomId, json));
    }
}

void OnAck(int64_t roomId, int code, const char* json, const void*) {
    if (auto callback = Slot<AckSlot>().Get().f) {
        callback(roomId, code, ReadMessage(roomId, json));
    }
}

void OnLink(int64_t roomId, int condition, const void*) {
    if (auto callback = Slot<LinkSlot>().Get().f) {
        callback(roomId, condition);
    }
}

void OnNotify(int64_t roomId, const char* json, const void*) {
    ChatRoomNotification notification;
    Json root = Parse(json);
    if (root) {
        notification.id_ = IntOf(root.get(), "id");
        const cJSON* data = cJSON_GetObjectItemCaseSensitive(root.get(), "data");
        char* text = data != nullptr ? cJSON_PrintUnformatted(data) : nullptr;
        notification.data_ = text != nullptr ? text : "";
        cJSON_free(text);
    }
    if (auto callback = Slot<NotifySlot>().Get().f) {
        callback(roomId, notification);
    }
}

}  // namespace

bool ChatRoom::Init(const std::string& app_install_dir) {
    return NimFunctions().chatroom && NimFunctions().chatroom_init(app_install_dir.c_str(), "");
}

void ChatRoom::Cleanup() {
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_cleanup("");
    }
}

bool ChatRoom::AnonymousEnter(int64_t room_id, const ChatRoomAnoymityEnterInfo&,
                              const std::string& enter_data) {
    return Enter(room_id, enter_data);
}

bool ChatRoom::Enter(int64_t room_id, const std::string& request_enter_data) {
    return NimFunctions().chatroom &&
           NimFunctions().chatroom_enter(room_id, request_enter_data.c_str(), "{}", "");
}

void ChatRoom::Exit(int64_t room_id) {
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_exit(room_id, "");
    }
}

std::string ChatRoom::CreateRoomMessage(int msg_type, const std::string& client_msg_id,
                                        const std::string& attach, const std::string& body,
                                        const ChatRoomMessageSetting&, int64_t timetag) {
    return KesNimJson::CJsonWriter()
        .Integer("msg_type", msg_type)
        .Text("client_msg_id", client_msg_id)
        .Text("msg_attach", attach)
        .Text("body", body)
        .Integer("time", timetag)
        .Done();
}

void ChatRoom::SendMsg(int64_t room_id, const std::string& json_msg) {
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_send_msg(room_id, json_msg.c_str(), "");
    }
}

void ChatRoom::RegEnterCb(const EnterCallback& callback) {
    Slot<EnterSlot>().Set(EnterSlot{callback});
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_reg_enter_cb("", &OnEnter, nullptr);
    }
}

void ChatRoom::RegExitCb(const ExitCallback& callback) {
    Slot<ExitSlot>().Set(ExitSlot{callback});
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_reg_exit_cb("", &OnExit, nullptr);
    }
}

void ChatRoom::RegReceiveMsgCb(const ReceiveMsgCallback& callback) {
    Slot<ReceiveSlot>().Set(ReceiveSlot{callback});
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_reg_receive_msg_cb("", &OnReceive, nullptr);
    }
}

void ChatRoom::RegSendMsgAckCb(const SendMsgAckCallback& callback) {
    Slot<AckSlot>().Set(AckSlot{callback});
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_reg_send_msg_ack_cb("", &OnAck, nullptr);
    }
}

void ChatRoom::RegLinkConditionCb(const LinkConditionCallback& callback) {
    Slot<LinkSlot>().Set(LinkSlot{callback});
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_reg_link_condition_cb("", &OnLink, nullptr);
    }
}

void ChatRoom::RegReceiveNotificationCb(const NotificationCallback& callback) {
    Slot<NotifySlot>().Set(NotifySlot{callback});
    if (NimFunctions().chatroom) {
        NimFunctions().chatroom_reg_receive_notification_cb("", &OnNotify, nullptr);
    }
}

}  // namespace nim_chatroom

namespace nim_http {

bool Init(const std::string& folder) {
    if (!KesNimWrapper::NimFunctions().http) {
        return false;
    }
    KesNimWrapper::NimFunctions().http_init(folder.c_str());
    return true;
}

void Uninit() {
    if (KesNimWrapper::NimFunctions().http) {
        KesNimWrapper::NimFunctions().http_uninit();
    }
}

}  // namespace nim_http
