// The page of an embedded tool: a window (class "pluginWrapWnd") that starts
// the tool through its helper (the helper's address is the window's "data"),
// shows a loading view while the tool comes up, and, when the tool window is
// there, embeds it through a "pluginPage" real window; it then keeps the
// tool window on its own rectangle, shows and hides it with the tab and
// closes the tool with the page.
//
// The helper reports on its own threads. Its notices are posted, in order,
// to a hidden window of this page on the thread of the page's host window,
// and handled there as message 1086: children are made and destroyed only
// on that thread, and Close there can join the helper's threads. Notices
// still queued when the page goes are dropped with its hidden window.
#pragma once

#include <atomic>

#include "CPluginTabPage.h"
#include "PluginCallBack.h"
#include "SWindow.h"

namespace SOUI {
class SRealWnd;
}

namespace KESTRIN {

// WM_USER + 62: a tool notice on the page's thread (wParam 1: restarting;
// 0: the tool window is there).
constexpr UINT WM_PLUGIN_EVENT = WM_USER + 62;

class SPluginWrapWnd : public SOUI::SWindow, public PluginCallBack, public virtual CPluginTabPage {
    SOUI_CLASS_NAME(SPluginWrapWnd, SOUI::SWindow, L"pluginWrapWnd")
public:
    SPluginWrapWnd();
    ~SPluginWrapWnd() override;

    // "opennow": set unless "0" or "false" (any case).
    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;
    BOOL OnRelayout(const SOUI::CRect& rcWnd) override;

    // ---- page
    int GetPageType() override { return 3; }
    // The embedded tool window, null without a tool host.
    HWND GetHwnd() override;
    int Show(int show) override;
    void ClosePlugins() override;
    bool CanDelete() override { return false; }

    // ---- tool
    // Opens the pending tool once (hosted by this window's native host).
    void OpenPlugin(const wchar_t* args);
    void OnPluginOpened(PluginHeader* plugin) override;
    void OnPluginRestarting(PluginHeader* plugin) override;
    void OnPluginReopened(PluginHeader* plugin) override;
    void OnPluginClosed(PluginHeader*) override {}

    // Moves the tool window onto this window's rectangle (screen
    // coordinates for a pop-up tool window, the host's client coordinates
    // otherwise).
    void UpdatePluginPos();

    PluginHeader* GetActiveTool() const { return m_pActiveTool; }
    SOUI::SWindow* GetLoadingView() const { return m_pLoadingView; }
    SOUI::SRealWnd* GetToolHost() const { return m_pToolHost; }
    SOUI::SStringW GetErrorText() const;
    bool IsOpenNow() const { return m_bOpenNow; }

protected:
    int OnCreate(LPVOID) override;
    void OnDestroy() override;

private:
    void OnPluginEvent(WPARAM event);
    void EmbedTool();
    void SetLoadingState(bool show, const wchar_t* error);
    void _DestroyToolHost();
    void _Open(const wchar_t* args);
    // Hands a notice to this page's thread without waiting.
    void _Post(WPARAM event);
    static LRESULT CALLBACK _RelayProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    PluginHeader* m_pPendingTool = nullptr;
    PluginHeader* m_pActiveTool = nullptr;
    SOUI::SWindow* m_pLoadingView = nullptr;
    SOUI::SWindow* m_pErrorText = nullptr;
    SOUI::SWindow* m_pLoadingAni = nullptr;
    SOUI::SRealWnd* m_pToolHost = nullptr;
    SOUI::CRect m_rcLayout;
    bool m_bOpenNow = false;
    std::atomic<HWND> m_hRelay{nullptr};
};

}  // namespace KESTRIN
