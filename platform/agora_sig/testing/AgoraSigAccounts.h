// The broker account of a signalling participant: what the server side of a
// test registers before handing out the token.
#pragma once

#include <string>

#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

inline std::string AgoraSigUserName(const std::string& appId, const std::string& account) {
    return KesRtcNet::Account{KesRtcNet::kServiceAgoraSignal, appId, account}.UserName();
}

inline bool AddAgoraSigAccount(KesRtcNet::CRtcNetBroker& broker, const std::string& appId,
                               const std::string& account, const std::string& token) {
    return broker.AddAccount(AgoraSigUserName(appId, account), token);
}
