// What the ZEGO engine knows about one remote user's streams.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct ZegoUserStreams {
    HWND hView = nullptr;        // the tile that shows the user
    std::string strUserId;       // the same as the table's key
    std::string strPlayStream;   // what the tile plays or should play
    std::string strSmallStream;  // the camera stream
    std::string strLargeStream;  // the screen stream
    int32_t bHasLarge = 0;
};
