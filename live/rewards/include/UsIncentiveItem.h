// One reward animation of the teacher's catalogue.
#pragma once

#include <cstdint>
#include <string>

struct UsIncentiveItem {
    int32_t id = 0;
    int32_t type = 0;
    int32_t rewardCount = 0;
    int32_t imagePresent = 0;
    int32_t animationPresent = 0;
    std::wstring imageName;
    std::wstring imageUrl;
    std::wstring animationName;
    std::wstring animationUrl;
};
