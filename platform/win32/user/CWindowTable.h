// The process-wide table of window classes and windows. Window handles are
// never reused within a process, so a stale handle stays invalid.
#pragma once

#include "CWin32Window.h"

#include <map>
#include <mutex>

namespace KesWin32 {

struct WindowClass {
    ATOM atom = 0;
    std::wstring name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
};

class CWindowTable {
public:
    static CWindowTable& Instance();

    // Guards the table and every window's mutable fields. Never held while a
    // window procedure runs or while a queue lock is taken.
    std::mutex& Lock() { return m_lock; }

    ATOM RegisterClass(const WindowClass& wndClass);
    bool UnregisterClass(LPCWSTR nameOrAtom);
    bool FindClass(LPCWSTR nameOrAtom, WindowClass* out);

    HWND Add(const std::shared_ptr<CWin32Window>& window);
    void Remove(HWND handle);
    std::shared_ptr<CWin32Window> Get(HWND handle);
    HWND Desktop() const { return m_desktop; }

    // Windows whose parent or owner is `handle`.
    std::vector<std::shared_ptr<CWin32Window>> Dependents(HWND handle);
    std::vector<std::shared_ptr<CWin32Window>> OfThread(DWORD threadId);
    // Top-level windows, the most recently created first.
    std::vector<std::shared_ptr<CWin32Window>> TopLevel();

    // The window lookup of FindWindowW: this process's windows first, then
    // those of the other processes on the bus (CProcessBus).
    HWND Find(LPCWSTR className, LPCWSTR title);
    // This process's windows only.
    // exposedOnly: skips the windows of in-process classes (for other processes).
    HWND FindLocal(LPCWSTR className, LPCWSTR title, bool exposedOnly = false);

private:
    CWindowTable();

    std::mutex m_lock;
    std::map<uintptr_t, std::shared_ptr<CWin32Window>> m_windows;  // by handle value, in creation order
    std::map<std::wstring, WindowClass> m_classes;                 // by lower-case name
    ATOM m_nextAtom = 0xC000;
    uintptr_t m_nextHandle = 0x10020;
    HWND m_desktop;
};

}  // namespace KesWin32
