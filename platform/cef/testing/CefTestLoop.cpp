/*
 * Pumps the thread's messages until a condition holds or the deadline passes: queued messages go
 * first, then CEF's loop work and a new check, and it blocks only when the queue is still empty.
 */
#include "CefTestLoop.h"

#include <chrono>

#include "cef_app.h"
#include "windows.h"

namespace KesCefTesting {

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A thread timer ends a wait for messages at the bound.
    UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(timeoutMs), nullptr);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            CefDoMessageLoopWork();
            ok = done();
            if (ok)
                break;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                // GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop with ok
                // still false.
                if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
                    break;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        ok = done();
    }
    KillTimer(nullptr, timer);
    return ok;
}

}  // namespace KesCefTesting
