// The client of one browser: creates it, turns its callbacks into window
// messages to the host window and decides on new windows. Windowed (a child
// window of a CefWnd) or windowless (an off-screen SOUI host window).
#pragma once

#include <string>

#include "cef_client.h"
#include "windows.h"

namespace SOUI {
class SWindow;
}

namespace KESTRIN {

class CefWnd;
class MessageHandler;

// What the browser gives its host window.
constexpr UINT WM_WEB_LOAD_START = WM_USER + 199;
constexpr UINT WM_WEB_LOAD_ERROR = WM_USER + 200;
constexpr UINT WM_WEB_LOAD_END = WM_USER + 58;
constexpr UINT WM_WEB_TITLE_CHANGE = WM_USER + 103;

class Browser : public CefClient,
                public CefLifeSpanHandler,
                public CefDisplayHandler,
                public CefRequestHandler,
                public CefLoadHandler {
public:
    Browser();

    void SetHost(CefWnd* host) { m_host = host; }
    void SetOsrWindow(SOUI::SWindow* window) { m_osrWindow = window; }
    void SetOffScreen(bool offScreen) { m_offScreen = offScreen; }
    void SetMessageHandler(MessageHandler* handler) { m_messageHandler = handler; }
    void ResetMessageHandler() { m_messageHandler = nullptr; }
    void SetDownloadPath(const std::wstring& folder) { m_downloadFolder = folder; }
    MessageHandler* GetMessageHandler() const { return m_messageHandler; }
    CefWnd* GetHostWnd() const { return m_host; }
    SOUI::SWindow* GetOsrWindow() const { return m_osrWindow; }
    bool IsOffScreen() const { return m_offScreen; }

    bool CreateBrowser();
    void CloseBrowser();
    CefRefPtr<CefBrowser> GetBrowser() { return m_browser; }
    void LoadUrl(const wchar_t* url);
    void ExecuteJavaScript(const wchar_t* script, const wchar_t* scriptUrl, int startLine);
    void SetHidden(bool hide);
    void Resize(int width, int height);

    // CefClient
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;

    // CefLifeSpanHandler
    bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& target_url,
                       const CefString& target_frame_name, WindowOpenDisposition target_disposition,
                       bool user_gesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                       CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                       bool* no_javascript_access) override;
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    bool DoClose(CefRefPtr<CefBrowser>) override { return false; }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override {}

    // CefDisplayHandler
    void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

    // CefRequestHandler
    bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool, bool) override {
        return false;
    }
    ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                                     CefRefPtr<CefRequestCallback>) override {
        return RV_CONTINUE;
    }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

    // CefLoadHandler
    void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool, bool, bool) override {}
    void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, TransitionType transition) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

private:
    // Posts (windowed) or sends (windowless) a load notice to the host.
    void Notify(UINT message, LPARAM lParam);

    CefRefPtr<CefBrowser> m_browser;
    CefWnd* m_host = nullptr;
    SOUI::SWindow* m_osrWindow = nullptr;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    bool m_mouseOutside = true;
    MessageHandler* m_messageHandler = nullptr;
    bool m_offScreen = false;
    std::wstring m_downloadFolder;
    IMPLEMENT_REFCOUNTING(Browser);
};

}  // namespace KESTRIN
