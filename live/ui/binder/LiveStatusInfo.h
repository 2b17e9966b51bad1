// What a video tile without video shows: the role logic fills it for the
// tile's placeholder. kind 0 empty seat, 1 focus frame only, 2 a video notice,
// 3 watching the user's code, 4 the user shares; flag: the focus frame.
#pragma once

#include <string>

struct LiveStatusInfo {
    int kind = 0;
    int flag = 0;
    std::wstring text;
};
