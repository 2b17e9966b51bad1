// What a window that hosts a page offers the page's calls and the browser's
// download notices. The browser calls it on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "cef_browser.h"

namespace KESTRIN {

class MessageHandler {
public:
    // A process message of the page; true when it was handled.
    virtual bool OnJsMessage(CefRefPtr<CefBrowser> browser, CefProcessId source,
                             CefRefPtr<CefProcessMessage> message) = 0;
    // Download progress; path may be null.
    virtual void OnDownloadUpdate(const wchar_t* path, int64_t totalMb, int64_t percent, float speed,
                                  int64_t receivedMb, bool complete) = 0;
    // Kept for the slot order of the interface; nothing calls it.
    virtual void OnReserved(uintptr_t first, uintptr_t second) = 0;
    virtual void OnCallNativeBrowser(std::wstring url) = 0;
    virtual void OnOpenBrowser(std::wstring url) = 0;
    virtual void OnPlayEnd(bool flag) = 0;
    virtual void OnEndInstruction() {}
    virtual void OnTokenFailed() {}

protected:
    ~MessageHandler() = default;
};

}  // namespace KESTRIN
