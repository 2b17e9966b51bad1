// A small application for the stand-in's tests: in the render process it adds
// "Echo" (sends a message "Echo" with its arguments' texts and answers with
// its first argument), "Throw" (throws) and "Big" (answers a text of the
// length asked) to every frame.
#pragma once

#include "cef_app.h"

class CTestApp : public CefApp, public CefRenderProcessHandler, public CefV8Handler {
public:
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    void OnBeforeCommandLineProcessing(const CefString& type, CefRefPtr<CefCommandLine> line) override;
    void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override;

private:
    IMPLEMENT_REFCOUNTING(CTestApp);
};
