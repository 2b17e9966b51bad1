// What the engine's parts share: the tick of the level and volume reports,
// the names of its two video tracks and the uid an account carries.
#pragma once

#include <cstdint>
#include <string>

#include "IAgoraRtcEngine.h"

namespace KesAgora {

constexpr uint64_t kTickMs = 200;

constexpr const char* kBig = "big";
constexpr const char* kSmall = "small";

// A uid is the decimal account of 1 to 2^32 - 1.
inline bool ParseUid(const std::string& account, agora::rtc::uid_t& uid) {
    if (account.empty() || account.size() > 10 ||
        account.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    unsigned long long value = std::stoull(account);
    if (value == 0 || value > 0xFFFFFFFFull) {
        return false;
    }
    uid = static_cast<agora::rtc::uid_t>(value);
    return true;
}

}  // namespace KesAgora
