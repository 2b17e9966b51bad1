// The lesson's ZEGO room settings. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

class CZegoRoomInfo {
public:
    int32_t nRole = 0;
    uint32_t nAppId = 0;
    std::string strAppSign;  // hexadecimal byte values separated by ","
    std::string strUserId;
    std::string strUserName;
    std::string strRoomId;
    std::string strRoomName;
    std::string strLargeStream;  // the screen share's stream id
    std::string strSmallStream;  // the camera's stream id
};
