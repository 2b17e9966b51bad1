#include "PluginHeader.h"

BOOL PluginHeader::AttachWindow(HWND hHost, const RECT& rc) {
    if (!m_hPluginWnd || !IsWindow(m_hPluginWnd) || !hHost) {
        return FALSE;
    }
    m_hHostWnd = hHost;
    SetParent(m_hPluginWnd, hHost);
    SetWindowPos(m_hPluginWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER);
    return TRUE;
}

HWND PluginHeader::GetPluginWnd() {
    return m_hPluginWnd;
}

void PluginHeader::Close() {
    m_closing = true;
    m_hHostWnd = nullptr;
}
