// A window on a thread of its own with a message loop, for the tests of the
// Win32 layer. The handler sees every message; returning nothing passes the
// message on to DefWindowProcW.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

using WindowHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// Registers the tests' window class (once) and returns its name.
LPCWSTR TestWindowClass();
// Creates a window of that class on the calling thread.
HWND CreateTestWindow(WindowHandler* handler, LPCWSTR title = L"", HWND parent = nullptr, DWORD style = 0);

class CWindowThread {
public:
    explicit CWindowThread(WindowHandler handler, LPCWSTR title = L"");
    ~CWindowThread();

    HWND Window() const { return m_window; }
    DWORD ThreadId() const { return m_threadId; }
    HANDLE Thread() const { return m_thread; }
    // Ends the loop and waits (bounded) for the thread; true when it ended.
    bool Stop();

private:
    static DWORD WINAPI _Run(LPVOID self);

    WindowHandler m_handler;
    LPCWSTR m_title;
    HANDLE m_ready = nullptr;
    HANDLE m_thread = nullptr;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};
