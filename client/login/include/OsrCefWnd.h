// A web page drawn into a control ("OSRCEF") instead of a window of its own:
// the windowless sibling of the page window. The browser renders off-screen,
// the control paints its frame and hands mouse, keys, focus and size to it;
// the page's calls raise the control's events, and the calls that concern the
// hosting window are posted to the window that SetHostWnd names.
#pragma once

#include <string>

#include "Browser.h"
#include "IRenderTarget.h"
#include "MessageHandler.h"
#include "SWindow.h"

namespace KESTRIN {

class OsrCefWnd : public SOUI::SWindow, public MessageHandler {
    SOUI_CLASS_NAME(OsrCefWnd, SOUI::SWindow, L"OSRCEF")
public:
    OsrCefWnd();
    ~OsrCefWnd() override;

    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;
    // A non-empty url replaces the stored one; the stored one is loaded.
    void LoadUrl(const std::wstring& url);
    // Runs a non-empty script in the page's main frame.
    void ExecuteJavaScript(const std::wstring& script);
    const std::wstring& GetUrl() const { return m_url; }
    // The window that the page's calls for the host reach (1080, 1081,
    // 1089, 1090); without one they are dropped.
    void SetHostWnd(HWND host) { m_hostWnd = host; }
    Browser* GetBrowser() const { return m_browser.get(); }

    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // MessageHandler
    bool OnJsMessage(CefRefPtr<CefBrowser> browser, CefProcessId source,
                     CefRefPtr<CefProcessMessage> message) override;
    void OnDownloadUpdate(const wchar_t* path, int64_t totalMb, int64_t percent, float speed,
                          int64_t receivedMb, bool complete) override;
    void OnReserved(uintptr_t, uintptr_t) override {}
    void OnCallNativeBrowser(std::wstring url) override;
    void OnOpenBrowser(std::wstring url) override;
    void OnPlayEnd(bool flag) override;
    void OnEndInstruction() override;
    void OnTokenFailed() override;

protected:
    int OnCreate(LPVOID) override;
    void OnDestroy() override;

private:
    void _SetUrlAttribute(const SOUI::SStringW& value, BOOL bLoading);
    void _OnPaint(SOUI::IRenderTarget* target);
    LRESULT _OnCancelDownload();
    CefRefPtr<Browser> m_browser;
    std::wstring m_url;
    HWND m_hostWnd = nullptr;
    HWND m_secondWnd = nullptr;
    int m_reserved = 0;
    bool m_created = false;
};

}  // namespace KESTRIN
