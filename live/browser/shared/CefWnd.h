// The window that shows one web page: a host window (without a layout when
// it is made for a real-window element) that owns the page's browser, fires
// the page's events on itself and posts its notices to a notify window.
#pragma once

#include <string>

#include "Browser.h"
#include "CefWndEvents.h"
#include "LiveMessages.h"
#include "MessageHandler.h"
#include "SHostWnd.h"
#include "SWebLoadingWnd.h"

namespace KESTRIN {

// What a browser window posts to its notify window; text copies belong to
// the receiver, which takes them with TakeRecord (InProcessMessages.h, where
// their record types are). The numbers that the live window handles are in
// LiveMessages.h.
using ::WM_LIVE_OPEN_BROWSER;
using ::WM_LIVE_WEB_EXIT;
using ::WM_WEB_OPEN_BROWSER;
using ::WM_WEB_SAVE_HOMEWORK;
constexpr UINT WM_WEB_END_INSTRUCTION = WM_USER + 65;
// From an owner: cancel the download under way.
constexpr UINT WM_WEB_DOWNLOAD_CANCEL = WM_USER + 102;

// "on_tran_url" (registered by every page window): an address for the
// window's owner to open. No page call fires it here; whoever fires it on a
// page window gives the address.
class EventTranUrl : public SOUI::TplEventArgs<EventTranUrl> {
    SOUI_EVENT_CLASS(EventTranUrl, EVT_TRAN_URL, L"on_tran_url")
public:
    explicit EventTranUrl(SOUI::SObject* sender) : TplEventArgs<EventTranUrl>(sender) {}
    SOUI::SStringW url;
};

class CefWnd : public SOUI::SHostWnd, public MessageHandler {
    // No class name of its own: layouts place pages through real windows.
public:
    explicit CefWnd(const wchar_t* pszResName = nullptr);
    ~CefWnd() override;

    void SetNotifyWnd(HWND notifyWnd) { m_notifyWnd = notifyWnd; }
    // Keeps the URL (an empty one keeps the former) and loads it.
    void LoadUrl(const SOUI::SStringW& url);
    void Reload();
    int GetLoadState() const { return m_loadState; }
    bool IsLoaded() const { return m_loaded; }
    SWebLoadingWnd* GetLoadingWnd() const { return m_loadingWnd; }
    void SetShowLoading(bool show) { m_showLoading = show; }
    void ExecuteJavaScript(const SOUI::SStringW& script);
    void OnSaveHomeworkResponse(std::wstring text);
    // The browser client this window owns.
    Browser* GetBrowserClient() { return m_browser; }
    const SOUI::SStringW& GetUrl() const { return m_url; }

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

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    // "url" (any letter case) keeps the page's URL; the rest go to the host.
    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // A timer an owner may start to give up on a page that does not load:
    // the overlay then shows the error.
    static constexpr UINT_PTR kLoadTimeoutTimer = 1001;

protected:
    int OnCreateHost(LPCREATESTRUCTW lpCreateStruct) override;
    void OnDestroyHost() override;

private:
    // The overlay in its loading state and the view hidden until the page
    // has loaded.
    void ShowLoading();
    LRESULT OnWebLoadEnd(int code);
    void OnWebLoadError();
    bool OnReloadClick(SOUI::EventArgs* evt);
    void OnLoadTimeout();
    void OnDownloadCancel();

    SOUI::SStringW m_url;
    Browser* m_browser = nullptr;
    HWND m_notifyWnd = nullptr;
    bool m_showLoading = false;
    bool m_loaded = false;
    int m_loadState = 0;
    SWebLoadingWnd* m_loadingWnd = nullptr;
};

}  // namespace KESTRIN
