// The functions that the IM libraries ("nim.dll", "nim_chatroom.dll",
// "nim_tools_http.dll") export by name, and their callback types. Texts are
// UTF-8; structured arguments and results are JSON texts. Every callback
// runs on the SDK's one thread; registering a callback returns only when no
// callback of the SDK runs (unless it is called from a callback).
#pragma once

#include <cstdint>

extern "C" {

typedef void (*nim_json_cb_func)(const char* json, const void* user_data);
typedef void (*nim_request_enter_cb_func)(int error_code, const char* result, const void* user_data);
typedef void (*nim_chatroom_enter_cb_func)(int64_t room_id, int step, int error_code, const char* room_info,
                                           const char* member_info, const void* user_data);
typedef void (*nim_chatroom_exit_cb_func)(int64_t room_id, int error_code, int exit_reason,
                                          const void* user_data);
typedef void (*nim_chatroom_room_json_cb_func)(int64_t room_id, const char* json, const void* user_data);
typedef void (*nim_chatroom_send_ack_cb_func)(int64_t room_id, int error_code, const char* message,
                                              const void* user_data);
typedef void (*nim_chatroom_link_cb_func)(int64_t room_id, int condition, const void* user_data);

// nim.dll. config: {"app_key": text, "global_config": {"db_encrypt_key": text}}.
bool nim_client_init(const char* app_data_dir, const char* app_install_dir, const char* config);
// Leaves every room, closes the login and ends the SDK's thread.
void nim_client_cleanup(const char* json_extension);
// result: {"err_code": int, "login_step": int, "relogin": bool, "retrying": bool}
void nim_client_login(const char* app_key, const char* account, const char* token, const char* json_extension,
                      nim_json_cb_func cb, const void* user_data);
void nim_client_relogin(const char* json_extension);
// result: {"err_code": int}
void nim_client_logout(int logout_type, const char* json_extension, nim_json_cb_func cb,
                       const void* user_data);
// {"client_type": int, "reason_code": int}
void nim_client_reg_kickout_cb(const char* json_extension, nim_json_cb_func cb, const void* user_data);
void nim_client_reg_disconnect_cb(const char* json_extension, nim_json_cb_func cb, const void* user_data);
void nim_client_reg_auto_relogin_cb(const char* json_extension, nim_json_cb_func cb, const void* user_data);
// {"rescode": int, "feature": int, "content": message}
void nim_talk_reg_receive_cb(const char* json_extension, nim_json_cb_func cb, const void* user_data);
// {"rescode": int, "talk_id": text, "msg_id": text}
void nim_talk_reg_ack_cb(const char* json_extension, nim_json_cb_func cb, const void* user_data);
// message: {"to_id", "to_type", "client_msg_id", "msg_type", "msg_body"}
void nim_talk_send_msg(const char* message, const char* json_extension, const void* progress_cb,
                       const void* user_data);
// A new text that the caller frees with nim_global_free_buf.
char* nim_tool_get_uuid();
void nim_global_free_buf(void* data);
void nim_plugin_chatroom_request_enter_async(int64_t room_id, const char* json_extension,
                                             nim_request_enter_cb_func cb, const void* user_data);

// nim_chatroom.dll
bool nim_chatroom_init(const char* app_install_dir, const char* json_extension);
void nim_chatroom_cleanup(const char* json_extension);
// enter_data: what the entry request returned; anything else is refused.
bool nim_chatroom_enter(int64_t room_id, const char* enter_data, const char* enter_info,
                        const char* json_extension);
void nim_chatroom_exit(int64_t room_id, const char* json_extension);
// message: {"msg_type", "client_msg_id", "msg_attach", "body"}
void nim_chatroom_send_msg(int64_t room_id, const char* message, const char* json_extension);
void nim_chatroom_reg_enter_cb(const char* json_extension, nim_chatroom_enter_cb_func cb,
                               const void* user_data);
void nim_chatroom_reg_exit_cb(const char* json_extension, nim_chatroom_exit_cb_func cb,
                              const void* user_data);
// message: {"room_id", "from_id", "msg_type", "client_msg_id", "msg_attach", "body"}
void nim_chatroom_reg_receive_msg_cb(const char* json_extension, nim_chatroom_room_json_cb_func cb,
                                     const void* user_data);
void nim_chatroom_reg_send_msg_ack_cb(const char* json_extension, nim_chatroom_send_ack_cb_func cb,
                                      const void* user_data);
void nim_chatroom_reg_link_condition_cb(const char* json_extension, nim_chatroom_link_cb_func cb,
                                        const void* user_data);
// notification: {"id": int, "data": {"target_nick": [account]}}
void nim_chatroom_reg_receive_notification_cb(const char* json_extension, nim_chatroom_room_json_cb_func cb,
                                              const void* user_data);

// nim_tools_http.dll
void nim_http_init(const char* folder);
void nim_http_uninit();
}
