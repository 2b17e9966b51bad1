// What the window functions of the subset share: the table of this
// process's windows and the checks every function makes on a handle.
#pragma once

#include <windows.h>

#include "CProcessBus.h"
#include "CWindowTable.h"

#include <memory>

namespace {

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

}  // namespace
