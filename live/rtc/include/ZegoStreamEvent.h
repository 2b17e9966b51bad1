// The heap record of ZEGO events 4 and 6: the receiver frees it.
#pragma once

#include <windows.h>

#include <string>

struct ZegoStreamEvent {
    std::string strUserId;
    std::string strPlayStream;
    std::string strStopStream;
    std::string strSmallStream;
    std::string strLargeStream;
    HWND hView = nullptr;
};
