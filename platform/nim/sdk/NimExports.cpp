// The exported functions of the IM libraries, each a call into the one
// engine of the process.
#include "NimExports.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "CNimEngine.h"
#include "Loglane.h"

using KesNim::Callback;
using KesNim::CNimEngine;

namespace {

// Bumped in the child of a fork.
std::atomic<unsigned> g_forks{0};

// An id's 16 random bytes from a store of the system's random source that
// each thread fills 256 bytes at a time: one system call per 16 ids instead
// of one per id, on the way of every message sent. A forked child fills its
// store afresh, so that it never hands out its parent's next ids.
void RandomId(unsigned char (&bytes)[16]) {
    static const int registered = pthread_atfork(nullptr, nullptr, [] { ++g_forks; });
    (void)registered;
    thread_local unsigned char store[256];
    thread_local size_t used = sizeof(store);
    thread_local unsigned forks = 0;
    unsigned now = g_forks.load();
    if (used + sizeof(bytes) > sizeof(store) || forks != now) {
        arc4random_buf(store, sizeof(store));
        used = 0;
        forks = now;
    }
    memcpy(bytes, store + used, sizeof(bytes));
    explicit_bzero(store + used, sizeof(bytes));
    used += sizeof(bytes);
}

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

template <typename F>
void Set(Callback<F>& slot, F func, const void* userData) {
    CNimEngine::Instance().Register([&] {
        slot.func = func;
        slot.userData = userData;
    });
}

}  // namespace

extern "C" {

bool nim_client_init(const char* app_data_dir, const char*, const char* config) {
    return CNimEngine::Instance().Init(Text(app_data_dir), Text(config));
}

void nim_client_cleanup(const char*) {
    CNimEngine::Instance().Cleanup();
}

void nim_client_login(const char* app_key, const char* account, const char* token, const char*,
                      nim_json_cb_func cb, const void* user_data) {
    CNimEngine::Instance().Login(Text(app_key), Text(account), Text(token),
                                 Callback<nim_json_cb_func>{cb, user_data});
}

void nim_client_relogin(const char*) {
    CNimEngine::Instance().Relogin();
}

void nim_client_logout(int, const char*, nim_json_cb_func cb, const void* user_data) {
    CNimEngine::Instance().Logout(Callback<nim_json_cb_func>{cb, user_data});
}

void nim_client_reg_kickout_cb(const char*, nim_json_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().kickout, cb, user_data);
}

void nim_client_reg_disconnect_cb(const char*, nim_json_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().disconnect, cb, user_data);
}

void nim_client_reg_auto_relogin_cb(const char*, nim_json_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().autoRelogin, cb, user_data);
}

void nim_talk_reg_receive_cb(const char*, nim_json_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().talkReceive, cb, user_data);
}

void nim_talk_reg_ack_cb(const char*, nim_json_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().talkAck, cb, user_data);
}

void nim_talk_send_msg(const char* message, const char*, const void*, const void*) {
    CNimEngine::Instance().SendTeamMessage(Text(message));
}

char* nim_tool_get_uuid() {
    static const char kHex[] = "0123456789abcdef";
    unsigned char bytes[16];
    RandomId(bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char* text = static_cast<char*>(malloc(37));
    if (text == nullptr) {
        return nullptr;
    }
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text[at++] = '-';
        }
        text[at++] = kHex[bytes[i] >> 4];
        text[at++] = kHex[bytes[i] & 15];
    }
    text[at] = '\0';
    return text;
}

void nim_global_free_buf(void* data) {
    free(data);
}

void nim_plugin_chatroom_request_enter_async(int64_t room_id, const char*, nim_request_enter_cb_func cb,
                                             const void* user_data) {
    CNimEngine::Instance().RequestEnter(room_id, Callback<nim_request_enter_cb_func>{cb, user_data});
}

bool nim_chatroom_init(const char*, const char*) {
    return true;  // the rooms run on the client's thread
}

void nim_chatroom_cleanup(const char*) {
    CNimEngine::Instance().CleanupRooms();
}

bool nim_chatroom_enter(int64_t room_id, const char* enter_data, const char*, const char*) {
    return CNimEngine::Instance().EnterRoom(room_id, Text(enter_data));
}

void nim_chatroom_exit(int64_t room_id, const char*) {
    CNimEngine::Instance().ExitRoom(room_id);
}

void nim_chatroom_send_msg(int64_t room_id, const char* message, const char*) {
    CNimEngine::Instance().SendRoomMessage(room_id, Text(message));
}

void nim_chatroom_reg_enter_cb(const char*, nim_chatroom_enter_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().roomEnter, cb, user_data);
}

void nim_chatroom_reg_exit_cb(const char*, nim_chatroom_exit_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().roomExit, cb, user_data);
}

void nim_chatroom_reg_receive_msg_cb(const char*, nim_chatroom_room_json_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().roomMessage, cb, user_data);
}

void nim_chatroom_reg_send_msg_ack_cb(const char*, nim_chatroom_send_ack_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().roomSendAck, cb, user_data);
}

void nim_chatroom_reg_link_condition_cb(const char*, nim_chatroom_link_cb_func cb, const void* user_data) {
    Set(CNimEngine::Instance().roomLink, cb, user_data);
}

void nim_chatroom_reg_receive_notification_cb(const char*, nim_chatroom_room_json_cb_func cb,
                                              const void* user_data) {
    Set(CNimEngine::Instance().roomNotification, cb, user_data);
}

void nim_http_init(const char*) {
    Loglane::InfoLog("nim: http tools initialised");
}

void nim_http_uninit() {
    Loglane::InfoLog("nim: http tools released");
}
}
