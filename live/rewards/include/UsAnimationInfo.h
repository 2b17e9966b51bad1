// The animation records: plain values, copied into tasks and players.
#pragma once

#include <string>

struct UsAnimationInfo {
    int nDuration = 5000;  // milliseconds the player stays up
    // Bit 0: play the picture and show the comment line (when not empty);
    // 2: the comment in the centre, no picture.
    int nMode = 3;
    std::wstring strLocalPicPath;
    std::wstring strComment;
};

struct UsBlocksInfo {
    int nDuration = 5000;
    double dCount = 0;  // blocks awarded
    std::wstring strDescription;
};

struct UsMedalInfo {
    std::wstring strLocalPicPath;
};

struct UsOrnamentInfo {
    std::wstring strLocalPicPath;
};
