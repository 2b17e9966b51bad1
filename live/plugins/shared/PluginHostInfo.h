// What the page that shows a tool hands to its helper when it opens it.
#pragma once

#include <windows.h>

#include <string>

struct PluginHostInfo {
    // Argument text for the tool's command line (empty in every call of the
    // client so far).
    std::wstring args;
    // The window that hosts the tool (the live window's host), or null.
    HWND hostWnd = nullptr;
};
