// A real window on a user-interface thread of its own that turns the
// messages it receives into lines, for tests that stand in for a window of
// the product (the live window, a notify window): the test's handler writes
// a line a message and frees what the message owns, as the product's window
// would. The lines are waited on with a bound.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

#include "CEventLines.h"

namespace kestest {

class CLineWindow : public CEventLines {
public:
    // Runs on the window's thread for every message; true when it handled
    // the message (the others go to DefWindowProcW).
    using Handler = std::function<bool(CLineWindow& self, UINT message, WPARAM wParam, LPARAM lParam)>;
    // Runs on the window's thread just before the window goes, with its
    // handle: frees what messages still queued own.
    using Drain = std::function<void(HWND window)>;

    explicit CLineWindow(Handler handler, Drain drain = {});
    ~CLineWindow();
    CLineWindow(const CLineWindow&) = delete;
    CLineWindow& operator=(const CLineWindow&) = delete;

    HWND Window() const { return m_window; }
    // Destroys the window on its thread; later posts to it fail. Once.
    void Destroy();

private:
    void _Run();

    Handler m_handler;
    Drain m_drain;
    HWND m_window = nullptr;
    std::thread m_thread;
};

}  // namespace kestest
