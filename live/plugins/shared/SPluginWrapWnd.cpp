#include "SPluginWrapWnd.h"

#include <mutex>

#include "Loglane.h"
#include "PluginHeader.h"
#include "SRealWnd.h"

namespace KESTRIN {

namespace {

const wchar_t kRelayClass[] = L"KesPluginPageRelay";

void RegisterRelayClass(WNDPROC proc) {
    static std::once_flag once;
    std::call_once(once, [proc] {
        // Its messages name a page of this process: no other process may
        // find the window or post to it.
        KesRegisterInProcessClass(kRelayClass);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpszClassName = kRelayClass;
        wc.lpfnWndProc = proc;
        RegisterClassExW(&wc);
    });
}

}  // namespace

SPluginWrapWnd::SPluginWrapWnd() {
    m_bOwnerLink = 1;
}

SPluginWrapWnd::~SPluginWrapWnd() {
    // A window deleted without WM_DESTROY still lets its tool go.
    OnDestroy();
}

BOOL SPluginWrapWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value, BOOL bLoading) {
    if (name == L"opennow") {
        m_bOpenNow = !(value == L"0" || SOUI::SStringW(value).CompareNoCase(L"false") == 0);
        return TRUE;
    }
    return SOUI::SWindow::SetAttribute(name, value, bLoading);
}

BOOL SPluginWrapWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_PLUGIN_EVENT) {
        OnPluginEvent(wParam);
        lResult = 0;
        return TRUE;
    }
    return SOUI::SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

int SPluginWrapWnd::OnCreate(LPVOID param) {
    RegisterRelayClass(&SPluginWrapWnd::_RelayProc);
    HWND relay = CreateWindowExW(0, kRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (relay != nullptr) {
        SetWindowLongPtrW(relay, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_hRelay = relay;
    } else {
        Loglane::ErrorLog("SPluginWrapWnd: no relay window: tool notices cannot reach the page");
    }

    m_pLoadingView = CreateChildren(L"<include src=\"LAYOUT:PAGE_PLUGIN_LOADING\" />");
    if (m_pLoadingView != nullptr) {
        m_pErrorText = m_pLoadingView->FindChildByName(L"errorDes");
        m_pLoadingAni = m_pLoadingView->FindChildByName(L"gifLoading");
    }
    auto* tool = reinterpret_cast<PluginHeader*>(GetUserData());
    if (m_bOpenNow) {
        m_pActiveTool = tool;
    } else {
        m_pPendingTool = tool;
    }
    if (tool == nullptr) {
        SetLoadingState(true, L"load error！");
    } else {
        SetLoadingState(true, nullptr);
        if (m_bOpenNow) {
            _Open(L"");
        }
    }
    return SOUI::SWindow::OnCreate(param);
}

void SPluginWrapWnd::OnDestroy() {
    // The tool stops reporting to this page before the page goes.
    if (m_pActiveTool != nullptr) {
        PluginHeader* tool = m_pActiveTool;
        m_pActiveTool = nullptr;
        tool->Close();
    }
    if (HWND relay = m_hRelay.exchange(nullptr)) {
        SetWindowLongPtrW(relay, GWLP_USERDATA, 0);
        ::DestroyWindow(relay);
    }
    m_pToolHost = nullptr;  // a child: it goes with this window
    SOUI::SWindow::OnDestroy();
}

LRESULT CALLBACK SPluginWrapWnd::_RelayProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_PLUGIN_EVENT) {
        if (auto* page = reinterpret_cast<SPluginWrapWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA))) {
            page->SSendMessage(WM_PLUGIN_EVENT, wParam, 0);
        }
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void SPluginWrapWnd::_Post(WPARAM event) {
    HWND relay = m_hRelay;
    if (relay == nullptr || !PostMessageW(relay, WM_PLUGIN_EVENT, event, 0)) {
        Loglane::ErrorLog("SPluginWrapWnd: a tool notice (%d) could not reach its page",
                          static_cast<int>(event));
    }
}

BOOL SPluginWrapWnd::OnRelayout(const SOUI::CRect& rcWnd) {
    if (!SOUI::SWindow::OnRelayout(rcWnd)) {
        return FALSE;
    }
    m_rcLayout = rcWnd;
    UpdatePluginPos();
    return TRUE;
}

HWND SPluginWrapWnd::GetHwnd() {
    return m_pToolHost != nullptr ? m_pToolHost->GetRealHwnd() : nullptr;
}

int SPluginWrapWnd::Show(int show) {
    if (m_pActiveTool != nullptr) {
        m_pActiveTool->ShowPlugin(show);
    }
    SetVisible(show != 0 ? TRUE : FALSE, TRUE);
    CPluginTabPage::Show(show);
    return 1;
}

void SPluginWrapWnd::ClosePlugins() {
    CPluginTabPage::ClosePlugins();
    if (m_pActiveTool != nullptr) {
        PluginHeader* tool = m_pActiveTool;
        m_pActiveTool = nullptr;
        tool->Close();
    }
}

void SPluginWrapWnd::OpenPlugin(const wchar_t* args) {
    if (m_pPendingTool == nullptr || m_pActiveTool != nullptr) {
        return;
    }
    m_pActiveTool = m_pPendingTool;
    _Open(args);
}

void SPluginWrapWnd::_Open(const wchar_t* args) {
    PluginHostInfo info;
    info.args = args != nullptr ? args : L"";
    info.hostWnd = GetHostHwnd();
    m_pActiveTool->Open(info, this);
}

void SPluginWrapWnd::OnPluginOpened(PluginHeader*) {
    _Post(0);
}

void SPluginWrapWnd::OnPluginReopened(PluginHeader*) {
    _Post(0);
}

void SPluginWrapWnd::OnPluginRestarting(PluginHeader*) {
    _Post(1);
}

void SPluginWrapWnd::OnPluginEvent(WPARAM event) {
    if (event == 1) {
        SetLoadingState(true, nullptr);
    } else {
        EmbedTool();
    }
}

void SPluginWrapWnd::_DestroyToolHost() {
    if (m_pToolHost == nullptr) {
        return;
    }
    // The old host lets go of its tool without closing it: after a restart
    // the same helper runs the new tool, which stays embedded.
    m_pToolHost->SetUserData(0);
    DestroyChild(m_pToolHost);
    m_pToolHost = nullptr;
}

void SPluginWrapWnd::EmbedTool() {
    if (m_pActiveTool == nullptr) {
        return;  // closed meanwhile: nothing to embed
    }
    _DestroyToolHost();
    SOUI::SStringW xml =
        SOUI::SStringW::Fmt(L"<realwnd pos=\"0, 0, -0, -0\" data=\"0x%p\" wndclass=\"pluginPage\" />",
                            static_cast<void*>(m_pActiveTool));
    m_pToolHost = SOUI::sobj_cast<SOUI::SRealWnd>(CreateChildren(xml.c_str()));
    if (m_pToolHost == nullptr) {
        SetLoadingState(true, L"create realwnd error！");
        return;
    }
    UpdatePluginPos();
    SetLoadingState(false, nullptr);
    const BOOL visible = IsVisible();
    m_pActiveTool->ShowPlugin(visible);
    SetVisible(visible, TRUE);
    CPluginTabPage::Show(visible);
}

void SPluginWrapWnd::SetLoadingState(bool show, const wchar_t* error) {
    const bool hasError = error != nullptr && *error != L'\0';
    if (m_pErrorText != nullptr) {
        m_pErrorText->SetWindowText(hasError ? error : L"");
    }
    if (m_pLoadingAni != nullptr) {
        m_pLoadingAni->SetVisible(hasError ? FALSE : TRUE, TRUE);
    }
    if (m_pLoadingView != nullptr) {
        m_pLoadingView->SetVisible(show ? TRUE : FALSE, TRUE);
    }
}

SOUI::SStringW SPluginWrapWnd::GetErrorText() const {
    return m_pErrorText != nullptr ? m_pErrorText->GetWindowText() : SOUI::SStringW();
}

void SPluginWrapWnd::UpdatePluginPos() {
    if (m_rcLayout.Width() <= 0 || m_rcLayout.Height() <= 0 || m_rcLayout.left < 0 || m_rcLayout.top < 0) {
        return;
    }
    HWND tool = GetHwnd();
    if (tool == nullptr || !::IsWindow(tool) || m_pActiveTool == nullptr) {
        return;
    }
    RECT rc = m_rcLayout;
    if (static_cast<int32_t>(GetWindowLongPtrW(tool, GWL_STYLE)) < 0) {
        POINT origin{rc.left, rc.top};
        ::ClientToScreen(GetHostHwnd(), &origin);
        rc = RECT{origin.x, origin.y, origin.x + m_rcLayout.Width(), origin.y + m_rcLayout.Height()};
    }
    m_pActiveTool->SetPluginRect(rc);
}

}  // namespace KESTRIN
