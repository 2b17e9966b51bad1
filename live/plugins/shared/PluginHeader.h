// The helper that starts and embeds one external programming tool.
#pragma once

#include <windows.h>

class PluginHeader {
public:
    PluginHeader() = default;
    virtual ~PluginHeader() = default;
    PluginHeader(const PluginHeader&) = delete;
    PluginHeader& operator=(const PluginHeader&) = delete;

    // Puts the tool's top window into the host window at the rectangle.
    virtual BOOL AttachWindow(HWND hHost, const RECT& rc);
    // The tool's top window, or none.
    virtual HWND GetPluginWnd();
    // Marks the helper as closing and lets go of an attached tool window.
    virtual void Close();

protected:
    HWND m_hPluginWnd = nullptr;
    HWND m_hHostWnd = nullptr;
    bool m_closing = false;
};
