#include "CAppSettings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct SettingDefault {
    const char* name;
    const char* value;
};

// Files written with the default local data key must keep loading, so the
// defaults are the values every installed client uses.
const SettingDefault kDefaults[] = {
    {"LocalDataKey", "%qtrawn~#+6491%x"},
    // Token and secret travel only over TLS unless a deployment says "http".
    {"ApiScheme", "https"},
    {"ApiHostOnline", "api.kestrin.example"},
    {"ApiHostTest", "api.test.kestrin.example"},
    {"MobileWebHostOnline", "m.kestrin.example"},
    {"MobileWebHostTest", "m.test.kestrin.example"},
    {"WebSiteHostOnline", "www.kestrin.example"},
    {"WebSiteHostTest", "www.test.kestrin.example"},
    {"RtcAppIdOnline", "9f7b2d40e6c1a35f8b0d2e97c4a16f3b"},
    {"RtcAppIdTest", "c8e05b3f1a7d92e4b6f0c3a85d17e29a"},
    {"SecondAppId", "e58b17d04fa93c62b0e7d4195ac8f2d3"},
    {"ThirdAppIdOnline", "3c9a07d1e6b24f58a0d7c4e1b9f62a85"},
    {"ThirdAppIdTest", "f3a8d16b20e7c59a4d1f8b03c6e2a97b"},
    // The IM SDK's database keys of the chat-room and the team channel.
    {"NimChatRoomDbKey", "KSTRNAFEDGUNB"},
    {"NimTeamDbKey", "KSTRNAFEDGUNB_HASPRIKO"},
    // The medal picture of a user without a medal of its own.
    {"DefaultMedalUrlOnline",
     "https://download.kestrin.example/software/kestrin-client/resources/default_medal.png"},
    {"DefaultMedalUrlTest", "https://storage.test.kestrin.example/client/medal/default_medal.png"},
};

std::mutex g_lock;
std::map<std::string, std::string>& Cache() {
    static std::map<std::string, std::string> cache;
    return cache;
}

const char* FindDefault(const char* name) {
    for (const SettingDefault& entry : kDefaults) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.value;
        }
    }
    return nullptr;
}

}  // namespace

std::string CAppSettings::GetDefaultText(const char* name) {
    const char* value = name == nullptr ? nullptr : FindDefault(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string CAppSettings::GetText(const char* name) {
    if (name == nullptr) {
        return std::string();
    }
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = Cache().find(name);
    if (found != Cache().end()) {
        return found->second;
    }
    const char* value = FindDefault(name);
    if (value == nullptr) {
        return std::string();
    }
    std::string variable = std::string("KES_") + name;
    const char* overridden = std::getenv(variable.c_str());
    if (overridden != nullptr && overridden[0] != '\0') {
        value = overridden;
    }
    Cache()[name] = value;
    return value;
}

void CAppSettings::ResetForTesting() {
    std::lock_guard<std::mutex> guard(g_lock);
    Cache().clear();
}
