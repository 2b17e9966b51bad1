// One saved login: what the login window can fill in again. Also the current
// account of the session data.
#pragma once

#include <string>

struct CLoginRecord {
    std::wstring useraccount;  // the login name as typed
    std::wstring name;         // the display name
    std::wstring pwd;          // empty unless the password is remembered
    std::wstring logintoken;   // empty unless automatic login is on
    int uid = 0;
    unsigned char autologin = 0;
    unsigned char savepwd = 0;
    int loginidentity = 0;  // 0 student, 1 teacher, 2 assistant
};
