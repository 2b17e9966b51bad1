// One window of the process-wide window table. Its mutable fields are
// guarded by the table's lock; the procedure runs on the owner thread only.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KesWin32 {

class CThreadQueue;

class CWin32Window {
public:
    HWND handle = nullptr;
    std::wstring className;
    DWORD ownerThread = 0;
    std::shared_ptr<CThreadQueue> queue;  // the owner thread's queue

    std::wstring title;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;  // parent of a child, owner of a top-level window
    // Made the child of `parent` by SetParent (whatever its style): no longer
    // top-level, so FindWindowW and EnumWindows skip it until it is given back.
    bool attached = false;
    // When `parent` is a window of another process: that process and its
    // handle there, which name it again should the proxy handle be let go.
    DWORD parentPid = 0;
    uint64_t parentRemote = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    RECT rect = {0, 0, 0, 0};
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool enabled = true;
    bool destroying = false;
    // In the window table: set by its Add, cleared by its Remove (a lookup
    // that remembers the window checks it without the table's lock).
    std::atomic<bool> listed{false};
    std::vector<unsigned char> extraBytes;  // cbWndExtra of its class
    // The shell properties committed through its property store
    // (SHGetPropertyStoreForWindow), in the order they were first set.
    std::vector<std::pair<PROPERTYKEY, std::wstring>> properties;

    bool IsChild() const { return parent != nullptr && ((style & WS_CHILD) != 0 || attached); }
};

}  // namespace KesWin32
