// The broker account of an SDK participant: what the server side of a test
// registers before handing out the token.
#pragma once

#include <string>

#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

inline std::string AgoraUserName(const std::string& appId, unsigned int uid) {
    return KesRtcNet::Account{KesRtcNet::kServiceAgoraRtc, appId, std::to_string(uid)}.UserName();
}

inline bool AddAgoraAccount(KesRtcNet::CRtcNetBroker& broker, const std::string& appId, unsigned int uid,
                            const std::string& token) {
    return broker.AddAccount(AgoraUserName(appId, uid), token);
}
