// A browser of the browser process: an engine web view in a toplevel window
// of the display (windowed; a Win32 child window of the parent stands for it)
// or in an offscreen window (windowless).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "cef_client.h"

namespace KesCef {

class CBrowserImpl;
class CDownload;

class CMainFrame : public CefFrame {
public:
    explicit CMainFrame(CBrowserImpl* browser) : m_browser(browser) {}
    bool IsValid() override;
    bool IsMain() override { return true; }
    int64_t GetIdentifier() override { return 1; }
    CefString GetURL() override;
    CefRefPtr<CefBrowser> GetBrowser() override;
    void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) override;
    void LoadURL(const CefString& url) override;
    void Detach() { m_browser = nullptr; }

private:
    CBrowserImpl* m_browser;
    IMPLEMENT_REFCOUNTING(CMainFrame);
};

class CBrowserImpl : public CefBrowser, public CefBrowserHost {
public:
    static CefRefPtr<CBrowserImpl> Create(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                          const CefString& url, const CefBrowserSettings& settings);
    ~CBrowserImpl() override;

    // CefBrowser
    CefRefPtr<CefBrowserHost> GetHost() override { return this; }
    int GetIdentifier() override { return m_id; }
    bool IsLoading() override;
    void Reload() override;
    void StopLoad() override;
    CefRefPtr<CefFrame> GetMainFrame() override { return m_mainFrame.get(); }
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

    // CefBrowserHost
    CefRefPtr<CefBrowser> GetBrowser() override { return this; }
    CefRefPtr<CefClient> GetClient() override { return m_client; }
    void CloseBrowser(bool force_close) override;
    HWND GetWindowHandle() override { return m_window; }
    void WasHidden(bool hidden) override;
    void WasResized() override;
    void Invalidate(cef_paint_element_type_t type) override;
    void SendKeyEvent(const CefKeyEvent& event) override;
    void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                             int clickCount) override;
    void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override;
    void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) override;
    void SendFocusEvent(bool setFocus) override;
    void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                      const CefBrowserSettings& settings, const CefPoint& inspect_element_at) override;
    void CloseDevTools() override;
    bool HasDevTools() override { return m_devToolsOpen; }

    WebKitWebView* View() const { return m_view; }
    GtkWidget* Toplevel() const { return m_toplevel; }
    bool IsClosed() const { return m_closed; }
    // A load the program asks for (its page's tries start afresh).
    void Load(const std::string& url);
    // This browser's navigation did not commit within its bound: the next
    // page goes on, and this one is started again later.
    void PassOver();
    // Starts again a navigation that was passed over; false when there is
    // none to start.
    bool RetryLateLoad();
    // Loads held back while cookies were being stored or another page's
    // navigation was starting.
    void FlushHeldLoad();
    // This browser's navigation has committed, failed or ended: the next
    // held load may start.
    void EndNavigating();
    // Destroys the view and its windows (after OnBeforeClose).
    void DestroyNow();
    void OnNativeResize(int width, int height);
    void OnNativeShow(bool show);
    // Downloads of this browser's pages.
    void AddDownload(CDownload* download);
    void RemoveDownload(CDownload* download);

private:
    CBrowserImpl() = default;
    static void _OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean _OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                  gpointer self);
    static void _OnTitle(GObject* view, GParamSpec* spec, gpointer self);
    static gboolean _OnUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
    static void _OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
    static GtkWidget* _OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean _OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self);
    static void _OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                       WebKitURIRequest* request, gpointer self);
    static gboolean _OnIdleDestroy(gpointer self);
    static gboolean _OnIdleReload(gpointer self);
    // Starts the navigation now, or holds it until the engine can take it.
    void _StartOrHold(const std::string& url);
    // Input, paint, keys, focus, menus and the inspector (CBrowserInput.cpp).
    void _ConnectInput();
    void _DisconnectInput();
    void _ApplyViewRect();
    void _SchedulePaint();
    void _PaintNow();
    GdkEvent* _NewEvent(GdkEventType type, bool keyboard);
    static gboolean _OnDamage(GtkWidget* widget, GdkEventExpose* event, gpointer self);
    static gboolean _OnPaintTimer(gpointer self);
    static gboolean _OnToplevelKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void _OnGrabFocus(GtkWidget* widget, gpointer self);
    static gboolean _OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                   WebKitHitTestResult* hit, gpointer self);
    static void _OnInspectorClosed(WebKitWebInspector* inspector, gpointer self);

    int m_id = 0;
    CefRefPtr<CefClient> m_client;
    CefRefPtr<CMainFrame> m_mainFrame;
    WebKitWebView* m_view = nullptr;
    GtkWidget* m_toplevel = nullptr;
    HWND m_window = nullptr;
    bool m_windowless = false;
    bool m_closed = false;
    bool m_destroyed = false;
    bool m_loadFailed = false;
    bool m_resourceWarned = false;
    std::string m_heldUrl;
    // The address last asked for, and the tries at it.
    std::string m_url;
    bool m_late = false;
    bool m_replacingLate = false;
    int m_lateTries = 0;
    int m_endedReloads = 0;
    // Windowless painting: at most one paint per frame interval.
    int m_frameIntervalMs = 33;
    gint64 m_lastPaintUs = 0;
    guint m_paintTimer = 0;
    bool m_hidden = false;
    bool m_devToolsOpen = false;
    guint32 m_eventTime = 0;
    std::vector<CefRefPtr<CDownload>> m_downloads;
    IMPLEMENT_REFCOUNTING(CBrowserImpl);
};

}  // namespace KesCef
