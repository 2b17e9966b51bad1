#include "CPluginTabPage.h"

#include "PluginHeader.h"

namespace KESTRIN {

void CPluginTabPage::OpenPlugins() {
    for (PluginHeader* plugin : m_plugins) {
        plugin->Open(PluginHostInfo(), nullptr);
    }
}

void CPluginTabPage::ClosePlugins() {
    if (m_bOwnerSet != 0) {
        _DetachHostWnd();
    }
    for (PluginHeader* plugin : m_plugins) {
        plugin->Close();
    }
}

void CPluginTabPage::Enable(bool enable) {
    EnableWnd(GetHwnd(), enable);
}

void CPluginTabPage::EnableWnd(HWND window, bool enable) {
    if (window != nullptr && ::IsWindow(window) && (::IsWindowEnabled(window) != FALSE) != enable) {
        ::EnableWindow(window, enable ? TRUE : FALSE);
    }
}

void CPluginTabPage::SetHostWnd(HWND hostWnd) {
    const int wasOwned = m_bOwnerSet;
    if (wasOwned != 0) {
        _DetachHostWnd();
    }
    m_hHostWnd = hostWnd;
    if (wasOwned != 0) {
        _AttachHostWnd();
    }
}

int CPluginTabPage::Show(int show) {
    if (m_bOwnerLink != 0) {
        if (show != 0) {
            _AttachHostWnd();
        } else {
            _DetachHostWnd();
        }
    }
    if (show != 0) {
        HWND window = GetHwnd();
        if (window != nullptr && ::IsWindow(window)) {
            ::SetFocus(window);
        }
    }
    return 1;
}

void CPluginTabPage::AddPlugin(PluginHeader* plugin) {
    if (plugin != nullptr) {
        m_plugins.push_back(plugin);
    }
}

void CPluginTabPage::_AttachHostWnd() {
    HWND window = GetHwnd();
    if (window != nullptr && ::IsWindow(window) && m_hHostWnd != nullptr && ::IsWindow(m_hHostWnd)) {
        // The owner to give back is taken once per showing: a tool that is
        // embedded again (after a restart) must not be remembered as it.
        if (!m_bOwnerSaved) {
            m_hSavedOwner = reinterpret_cast<HWND>(::GetWindowLongPtrW(m_hHostWnd, GWLP_HWNDPARENT));
            m_bOwnerSaved = true;
        }
        ::SetWindowLongPtrW(m_hHostWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(window));
        ::SetForegroundWindow(m_hHostWnd);
    }
    m_bOwnerSet = 1;
}

void CPluginTabPage::_DetachHostWnd() {
    if (m_hHostWnd != nullptr && ::IsWindow(m_hHostWnd) && m_hSavedOwner != nullptr &&
        ::IsWindow(m_hSavedOwner)) {
        ::SetWindowLongPtrW(m_hHostWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_hSavedOwner));
    }
    m_hSavedOwner = nullptr;
    m_bOwnerSaved = false;
    m_bOwnerSet = 0;
}

}  // namespace KESTRIN
