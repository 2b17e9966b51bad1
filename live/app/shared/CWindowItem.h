// One window that the teacher may share: its handle, the icon of its
// program, its title and the label "[<program file>]:".
#pragma once

#include <windows.h>

#include <string>

struct CWindowItem {
    HWND hWnd = nullptr;
    HICON hIcon = nullptr;  // owned by the enumerator's list
    std::wstring strTitle;
    std::wstring strLabel;
};
