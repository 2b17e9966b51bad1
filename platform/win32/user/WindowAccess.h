// What the window functions of the subset share: the table of this
// process's windows and the checks every function makes on a handle.
#pragma once

#include <windows.h>

#include "CProcessBus.h"
#include "CWindowTable.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// The largest width or height a window takes: what a WM_SIZE reports in its
// two 16-bit halves as a positive number. A size asked for (by this process
// or another) is held between 0 and this, so a window's size never wraps in
// a WM_SIZE and the sums and products a window's layout makes of its size
// stay far inside an int.
constexpr int kMaxWindowSide = 32767;

inline int ClampWindowSide(int side) {
    return std::clamp(side, 0, kMaxWindowSide);
}

// Window edges and points are sums of numbers another process may choose:
// worked out wide and clamped, as Windows keeps them, they never wrap.
inline LONG ClampEdge(int64_t edge) {
    return static_cast<LONG>(
        std::clamp<int64_t>(edge, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

inline KesWin32::CWindowTable& Table() {
    return KesWin32::CWindowTable::Instance();
}

inline std::shared_ptr<KesWin32::CWin32Window> LiveWindow(HWND window) {
    auto found = Table().Get(window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return found;
}

inline bool OwnedByCaller(const KesWin32::CWin32Window& window) {
    return window.ownerThread == GetCurrentThreadId();
}

inline bool IsTopLevelParent(HWND parent) {
    return parent == nullptr || parent == GetDesktopWindow() || parent == HWND_MESSAGE;
}

// A window of another process (see CProcessBus): what can be read of it is
// asked of its process each time, so it is never stale.
inline bool IsRemote(HWND window) {
    return KesWin32::CProcessBus::IsRemote(window);
}

inline bool DescribeRemote(HWND window, KesWin32::RemoteWindowInfo* info) {
    return KesWin32::CProcessBus::Instance().Describe(window, info);
}

// Gives the window a new parent or owner (nullptr for none). `attach` makes
// it that window's child in the tree (SetParent); otherwise it is owned.
// Takes the table's lock itself.
inline void AssignParent(KesWin32::CWin32Window& window, HWND parent, bool attach) {
    DWORD pid = 0;
    uint64_t remote = 0;
    if (IsRemote(parent)) {
        KesWin32::CProcessBus::Instance().Identify(parent, &pid, &remote);
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    window.parent = parent;
    window.attached = attach && parent != nullptr;
    window.parentPid = pid;
    window.parentRemote = remote;
}

// The window's parent or owner as a handle of this process now: a proxy of
// another process's window is named again should the bus have let it go.
inline HWND ParentOf(const KesWin32::CWin32Window& window) {
    HWND parent;
    DWORD pid;
    uint64_t remote;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        parent = window.parent;
        pid = window.parentPid;
        remote = window.parentRemote;
    }
    return pid != 0 ? KesWin32::CProcessBus::Instance().Resolve(pid, remote) : parent;
}

}  // namespace
