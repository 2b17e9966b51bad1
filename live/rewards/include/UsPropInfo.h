// One shop item as the rewards service describes it: gifts, ornaments and
// medals all carry this record.
#pragma once

#include <string>

struct UsPropInfo {
    int id = -1;
    double price = 0.0;
    int status = 0;
    std::wstring name;
    std::string picUrl;  // UTF-8: the still picture
    std::string gifUrl;  // UTF-8: the animation (APNG)
};
