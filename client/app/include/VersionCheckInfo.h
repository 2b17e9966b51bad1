// The result of the version check: what the server offers instead of the
// running version. A new record reads as "nothing to update".
#pragma once

#include <string>

struct VersionCheckInfo {
    int kind = 0;   // "updateType"
    int count = 0;  // "updateStatus"; 0 when the offer is not newer than us
    std::wstring version;
    std::wstring updateDescribe;
    std::wstring url;
    std::wstring createDate;
    std::wstring MD5;
};
