// The broker account of an IM participant: what the server side of a test
// registers before handing out the token.
#pragma once

#include <string>

#include "CRtcNetBroker.h"
#include "RtcNetNames.h"

inline std::string NimUserName(const std::string& appKey, const std::string& account) {
    return KesRtcNet::Account{KesRtcNet::kServiceNim, appKey, account}.UserName();
}

inline bool AddNimAccount(KesRtcNet::CRtcNetBroker& broker, const std::string& appKey,
                          const std::string& account, const std::string& token) {
    return broker.AddAccount(NimUserName(appKey, account), token);
}
