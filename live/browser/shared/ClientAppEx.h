// The application object of every process of the program: the browser
// process's command-line switches and the render process's page functions.
#pragma once

#include "CCEFV8HandlerEx.h"
#include "cef_app.h"

class ClientAppEx : public CefApp, public CefRenderProcessHandler {
public:
    ClientAppEx();
    ~ClientAppEx() override;

    // CefApp
    void OnBeforeCommandLineProcessing(const CefString& process_type,
                                       CefRefPtr<CefCommandLine> command_line) override;
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

    // CefRenderProcessHandler
    void OnWebKitInitialized() override {}
    void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) override {}
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                  CefRefPtr<CefProcessMessage>) override {
        return false;
    }

    // The origin ("scheme://host[:port]") of a URL, empty when it has none.
    static std::string OriginOf(const std::string& url);

private:
    CefRefPtr<CCEFV8HandlerEx> m_handler;
    IMPLEMENT_REFCOUNTING(ClientAppEx);
};
