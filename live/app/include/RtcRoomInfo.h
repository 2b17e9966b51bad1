// The media room and the signalling channels of the class configuration.
#pragma once

#include <string>

struct RtcRoomInfo {
    int type = 0;  // 0 Agora, 1 ZEGO
    std::wstring appId;
    std::string token;   // UTF-8
    std::string roomId;  // UTF-8
};

struct SignalInfo {
    int type = 0;  // the signalling channel kind
    std::wstring appId;
    std::string token;   // UTF-8
    std::string roomId;  // UTF-8
};
