// Turns Ctrl-C (SIGINT) and termination (SIGTERM) into WM_CLOSE for the
// process's main window (or, without one, its top-level windows), the way a
// user closing them would end the program; while a question is open, the
// signal answers it instead, and a question that the signal's close itself
// opens is answered as it opens. The signal handler only writes the signal
// number into a pipe; a small thread reads it and posts the messages, since
// posting is not async-signal-safe.
#pragma once

#include <windows.h>

namespace KesWin32 {

class CCloseSignalWatcher {
public:
    // Installs the handlers and starts the watching thread, once per process.
    static void Install();
    static void SetMainWindow(HWND window);
    static void AddAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void RemoveAnswer(HWND window);

    // Dispatch of WM_CLOSE to `window` on the calling thread: when the
    // close came from a signal, a question that opens before the dispatch
    // returns is answered at once, as the signal already said to end.
    class CCloseDispatch {
    public:
        CCloseDispatch(HWND window, UINT message);
        ~CCloseDispatch();
        CCloseDispatch(const CCloseDispatch&) = delete;
        CCloseDispatch& operator=(const CCloseDispatch&) = delete;

    private:
        bool m_bySignal = false;
    };

private:
    static void _OnSignal(int signalNumber);
    static void _Watch(int readFd);
    static void _CloseWindows(int signalNumber);
};

}  // namespace KesWin32
