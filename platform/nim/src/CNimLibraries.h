// The IM libraries, loaded by name on first use, and the functions the
// wrapper calls in them.
#pragma once

#include <mutex>

#include "NimExports.h"

namespace KesNimWrapper {

struct NimFunctionTable {
    decltype(&nim_client_init) client_init = nullptr;
    decltype(&nim_client_cleanup) client_cleanup = nullptr;
    decltype(&nim_client_login) client_login = nullptr;
    decltype(&nim_client_relogin) client_relogin = nullptr;
    decltype(&nim_client_logout) client_logout = nullptr;
    decltype(&nim_client_reg_kickout_cb) client_reg_kickout_cb = nullptr;
    decltype(&nim_client_reg_disconnect_cb) client_reg_disconnect_cb = nullptr;
    decltype(&nim_client_reg_auto_relogin_cb) client_reg_auto_relogin_cb = nullptr;
    decltype(&nim_talk_reg_receive_cb) talk_reg_receive_cb = nullptr;
    decltype(&nim_talk_reg_ack_cb) talk_reg_ack_cb = nullptr;
    decltype(&nim_talk_send_msg) talk_send_msg = nullptr;
    decltype(&nim_tool_get_uuid) tool_get_uuid = nullptr;
    decltype(&nim_global_free_buf) global_free_buf = nullptr;
    decltype(&nim_plugin_chatroom_request_enter_async) plugin_chatroom_request_enter_async = nullptr;
    decltype(&nim_chatroom_init) chatroom_init = nullptr;
    decltype(&nim_chatroom_cleanup) chatroom_cleanup = nullptr;
    decltype(&nim_chatroom_enter) chatroom_enter = nullptr;
    decltype(&nim_chatroom_exit) chatroom_exit = nullptr;
    decltype(&nim_chatroom_send_msg) chatroom_send_msg = nullptr;
    decltype(&nim_chatroom_reg_enter_cb) chatroom_reg_enter_cb = nullptr;
    decltype(&nim_chatroom_reg_exit_cb) chatroom_reg_exit_cb = nullptr;
    decltype(&nim_chatroom_reg_receive_msg_cb) chatroom_reg_receive_msg_cb = nullptr;
    decltype(&nim_chatroom_reg_send_msg_ack_cb) chatroom_reg_send_msg_ack_cb = nullptr;
    decltype(&nim_chatroom_reg_link_condition_cb) chatroom_reg_link_condition_cb = nullptr;
    decltype(&nim_chatroom_reg_receive_notification_cb) chatroom_reg_receive_notification_cb = nullptr;
    decltype(&nim_http_init) http_init = nullptr;
    decltype(&nim_http_uninit) http_uninit = nullptr;
    bool client = false;    // every function of "nim.dll" was found
    bool chatroom = false;  // ... of "nim_chatroom.dll"
    bool http = false;      // ... of "nim_tools_http.dll"
};

// Loads the libraries once (they stay loaded for the process's life).
const NimFunctionTable& NimFunctions();

}  // namespace KesNimWrapper
