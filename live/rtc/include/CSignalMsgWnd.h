// The hidden window that carries the signalling events from the SDKs'
// threads to the user-interface thread: each event is posted to it, and
// its procedure calls the session's signalling manager there. One per
// process, created on the user-interface thread. A record that cannot be
// delivered (no window, a window closed, messages still queued when it
// goes, no manager) is freed.
#pragma once

#include <windows.h>

#include <mutex>

#include "ISignalMsgCallBack.h"

class CSignalMsgWnd : public ISignalMsgCallBack {
public:
    // The current instance, made (with its window) when there is none.
    static CSignalMsgWnd* CreateInstance();
    static CSignalMsgWnd* GetInstance();
    // Closes and deletes the current instance; nothing without one.
    static void DestroyInstance();

    CSignalMsgWnd() = default;
    ~CSignalMsgWnd() override = default;

    // Registers the class and creates the hidden window on the calling
    // thread; true when the window exists.
    bool Create();
    // Destroys the window (its queued events are freed); later posts are
    // freed at once.
    void Close();
    void OnCallBack(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    HWND GetHwnd();

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::mutex m_lock;  // the handle, against a post in progress
    HWND m_hwnd = nullptr;
};
