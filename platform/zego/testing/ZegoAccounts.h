// The broker account of a ZEGO participant: what the server side of a test
// registers for an app id, a user id and the app sign's bytes.
#pragma once

#include <cstdio>
#include <string>

#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

inline std::string ZegoUserName(unsigned int appId, const std::string& userId) {
    return KesRtcNet::Account{KesRtcNet::kServiceZego, std::to_string(appId), userId}.UserName();
}

// The password of a ZEGO account: the app sign's bytes as lower-case hex.
inline std::string ZegoSignPassword(const unsigned char* sign, int length) {
    std::string text;
    char digits[3];
    for (int i = 0; i < length; ++i) {
        snprintf(digits, sizeof(digits), "%02x", sign[i]);
        text += digits;
    }
    return text;
}

inline bool AddZegoAccount(KesRtcNet::CRtcNetBroker& broker, unsigned int appId, const std::string& userId,
                           const unsigned char* sign, int length) {
    return broker.AddAccount(ZegoUserName(appId, userId), ZegoSignPassword(sign, length));
}
