// The client of one browser: creates it, turns its callbacks into window
// messages to the host window and decides on new windows. Windowed (a child
// window of a CefWnd) or windowless (an off-screen SOUI host window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// The title by address, sent: in-process only (InProcessMessages.h).
constexpr UINT WM_WEB_TITLE_CHANGE = WM_USER + 103;

class Browser : public CefClient,
                public CefLifeSpanHandler,
                public CefRenderHandler,
                public CefFocusHandler,
                public CefDisplayHandler,
                public CefContextMenuHandler,
                public CefDownloadHandler,
                public CefRequestHandler,
                public CefLoadHandler,
                public CefKeyboardHandler {
public:
    Browser();

    // The windowless view's last pixels (32-bit BGRA, top row first).
    struct PaintBitmap {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
    };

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
    CefRefPtr<CefDownloadItem> GetDownloadItem() { return m_downloadItem; }
    CefRefPtr<CefDownloadItemCallback> GetDownloadCallback() { return m_downloadCallback; }
    const PaintBitmap* GetPaintBitmap() const { return m_paintBitmap.get(); }

    // Input for the windowless view, from the host window's messages.
    void SendKeyEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void SendMouseClickEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void SendMouseMoveEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void SendMouseWheelEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void SendFocusEvent(bool focus);

    // CefClient
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
    CefRefPtr<CefFocusHandler> GetFocusHandler() override { return this; }
    CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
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

    // CefRenderHandler
    bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
    void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects,
                 const void* buffer, int width, int height) override;
    void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, CursorType type,
                        const CefCursorInfo& custom_cursor_info) override;

    // CefFocusHandler
    bool OnSetFocus(CefRefPtr<CefBrowser> browser, FocusSource source) override;

    // CefDisplayHandler
    void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

    // CefContextMenuHandler: pages keep the engine's own menu.
    void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                             CefRefPtr<CefMenuModel>) override {}

    // CefDownloadHandler
    void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                          const CefString& suggested_name,
                          CefRefPtr<CefBeforeDownloadCallback> callback) override;
    void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                           CefRefPtr<CefDownloadItemCallback> callback) override;

    // CefRequestHandler
    bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                        bool) override {
        return false;
    }
    ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                                     CefRefPtr<CefRequestCallback>) override {
        return RV_CONTINUE;
    }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

    // CefLoadHandler
    void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool, bool, bool) override {}
    void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     TransitionType transition) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

    // CefKeyboardHandler
    bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent&, CefEventHandle, bool*) override {
        return false;
    }
    bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                    CefEventHandle os_event) override;

    // The file name a download is saved under: a plain name (no folders,
    // "..", drive or control characters; "download" when nothing is left),
    // inside the download folder when one is set.
    static std::wstring DownloadTarget(const std::wstring& folder, const std::wstring& suggested);

private:
    // The host's client rectangle: the off-screen window's, or the host
    // window root's; empty without one.
    RECT HostRect();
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
    // The origin of the address the client itself last loaded: only a main
    // frame of it speaks for the client's page (not whatever the page was
    // navigated to afterwards).
    std::string m_loadedOrigin;
    std::wstring m_downloadFolder;
    CefRefPtr<CefDownloadItem> m_downloadItem;
    CefRefPtr<CefDownloadItemCallback> m_downloadCallback;
    std::unique_ptr<PaintBitmap> m_paintBitmap;
    IMPLEMENT_REFCOUNTING(Browser);
};

}  // namespace KESTRIN
