// The cookies of one site, as the session logic reads them from the class
// configuration.
#pragma once

#include <map>
#include <string>

struct CookieInfo {
    // The cookie domain as the server gave it (may begin with ".").
    std::wstring domain;
    // Cookie names to values, in ascending name order.
    std::map<std::wstring, std::wstring> cookies;
};
