#include "CNimLibraries.h"

#include <windows.h>

#include "Loglane.h"

namespace KesNimWrapper {

namespace {

template <typename F>
bool Find(HMODULE module, const char* name, F& slot) {
    slot = module != nullptr ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
    if (module != nullptr && slot == nullptr) {
        Loglane::ErrorLog("nim wrapper: %s is missing", name);
    }
    return slot != nullptr;
}

HMODULE Load(const wchar_t* name) {
    HMODULE module = LoadLibraryW(name);
    if (module == nullptr) {
        Loglane::ErrorLog("nim wrapper: %ls cannot be loaded", name);
    }
    return module;
}

NimFunctionTable LoadAll() {
    NimFunctionTable f;
    HMODULE client = Load(L"nim.dll");
    HMODULE chatroom = Load(L"nim_chatroom.dll");
    HMODULE http = Load(L"nim_tools_http.dll");
    bool ok = true;
    ok &= Find(client, "nim_client_init", f.client_init);
    ok &= Find(client, "nim_client_cleanup", f.client_cleanup);
    ok &= Find(client, "nim_client_login", f.client_login);
    ok &= Find(client, "nim_client_relogin", f.client_relogin);
    ok &= Find(client, "nim_client_logout", f.client_logout);
    ok &= Find(client, "nim_client_reg_kickout_cb", f.client_reg_kickout_cb);
    ok &= Find(client, "nim_client_reg_disconnect_cb", f.client_reg_disconnect_cb);
    ok &= Find(client, "nim_client_reg_auto_relogin_cb", f.client_reg_auto_relogin_cb);
    ok &= Find(client, "nim_talk_reg_receive_cb", f.talk_reg_receive_cb);
    ok &= Find(client, "nim_talk_reg_ack_cb", f.talk_reg_ack_cb);
    ok &= Find(client, "nim_talk_send_msg", f.talk_send_msg);
    ok &= Find(client, "nim_tool_get_uuid", f.tool_get_uuid);
    ok &= Find(client, "nim_global_free_buf", f.global_free_buf);
    ok &= Find(client, "nim_plugin_chatroom_request_enter_async", f.plugin_chatroom_request_enter_async);
    f.client = ok;
    ok = true;
    ok &= Find(chatroom, "nim_chatroom_init", f.chatroom_init);
    ok &= Find(chatroom, "nim_chatroom_cleanup", f.chatroom_cleanup);
    ok &= Find(chatroom, "nim_chatroom_enter", f.chatroom_enter);
    ok &= Find(chatroom, "nim_chatroom_exit", f.chatroom_exit);
    ok &= Find(chatroom, "nim_chatroom_send_msg", f.chatroom_send_msg);
    ok &= Find(chatroom, "nim_chatroom_reg_enter_cb", f.chatroom_reg_enter_cb);
    ok &= Find(chatroom, "nim_chatroom_reg_exit_cb", f.chatroom_reg_exit_cb);
    ok &= Find(chatroom, "nim_chatroom_reg_receive_msg_cb", f.chatroom_reg_receive_msg_cb);
    ok &= Find(chatroom, "nim_chatroom_reg_send_msg_ack_cb", f.chatroom_reg_send_msg_ack_cb);
    ok &= Find(chatroom, "nim_chatroom_reg_link_condition_cb", f.chatroom_reg_link_condition_cb);
    ok &= Find(chatroom, "nim_chatroom_reg_receive_notification_cb", f.chatroom_reg_receive_notification_cb);
    f.chatroom = ok;
    ok = true;
    ok &= Find(http, "nim_http_init", f.http_init);
    ok &= Find(http, "nim_http_uninit", f.http_uninit);
    f.http = ok;
    return f;
}

}  // namespace

const NimFunctionTable& NimFunctions() {
    static const NimFunctionTable functions = LoadAll();
    return functions;
}

}  // namespace KesNimWrapper
