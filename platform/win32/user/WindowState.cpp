// A window's tree, text, visibility, focus, geometry and long values.
#include <windows.h>

#include "CCloseSignalWatcher.h"
#include "CDisplay.h"
#include "CProcessBus.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "BusMessages.h"
#include "KesWideText.h"
#include "WindowAccess.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <cstring>
#include <map>
#include <mutex>

using KesWin32::CProcessBus;
using KesWin32::CThreadQueue;
using KesWin32::CWin32Window;
using KesWin32::CWindowTable;

HWND GetDesktopWindow() {
    return Table().Desktop();
}

namespace {

// Carries out an operation on a window of another process.
bool ControlRemote(HWND window, const KesWin32::RemoteControl& control, LONG_PTR* value, HWND* ref) {
    return CProcessBus::Instance().Control(window, control, value, ref);
}

// Whether `window` is `ancestor` or one of its children, however deep, in
// this process (a parent in another process ends the walk: its process keeps
// its own tree).
bool IsSelfOrDescendant(HWND window, HWND ancestor) {
    HWND current = window;
    while (current != nullptr) {
        if (current == ancestor) {
            return true;
        }
        auto found = Table().Get(current);
        if (!found) {
            return false;
        }
        std::lock_guard<std::mutex> guard(Table().Lock());
        if (!found->IsChild() || found->parentPid != 0) {
            return false;
        }
        current = found->parent;
    }
    return false;
}

}  // namespace

HWND GetParent(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(handle, &info) ? info.parent : nullptr;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return nullptr;
    }
    bool answers;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        // A child's parent, or the owner of an owned pop-up, as Windows answers.
        answers = window->attached || (window->style & WS_CHILD) != 0 || (window->style & WS_POPUP) != 0;
    }
    return answers ? ParentOf(*window) : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    if (IsTopLevelParent(newParent)) {
        newParent = nullptr;
    } else if (!IsWindow(newParent) || newParent == child) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (IsRemote(child)) {
        // Another process's window becomes a child of ours (or of a third
        // process's) and is given back the same way.
        KesWin32::RemoteControl control;
        control.op = static_cast<uint32_t>(KesWin32::BusMessages::EControlOp::SetParent);
        control.ref = newParent;
        LONG_PTR ignored = 0;
        HWND previous = nullptr;
        if (!ControlRemote(child, control, &ignored, &previous)) {
            return nullptr;
        }
        return previous != nullptr ? previous : GetDesktopWindow();
    }
    auto window = LiveWindow(child);
    if (!window) {
        return nullptr;
    }
    if (newParent != nullptr && IsSelfOrDescendant(newParent, child)) {
        // A window under itself would make every walk up its parents (and
        // down its children) go round for ever.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND old = ParentOf(*window);
    AssignParent(*window, newParent, true);
    if (newParent == nullptr || IsRemote(newParent)) {
        CProcessBus::Instance().EnsureListening();  // top-level here again: others may look for it
    }
    return old != nullptr ? old : GetDesktopWindow();
}

int GetClassNameW(HWND handle, LPWSTR className, int maxCount) {
    KesWin32::CProcessBus::ListedWindow listed;
    if (IsRemote(handle) && CProcessBus::Listed(handle, &listed)) {
        if (maxCount <= 0 || className == nullptr) {
            return 0;
        }
        return static_cast<int>(
            KesWin32::CopyToBuffer(listed.className, className, static_cast<size_t>(maxCount)));
    }
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        if (maxCount <= 0 || className == nullptr || !DescribeRemote(handle, &info)) {
            return 0;
        }
        return static_cast<int>(
            KesWin32::CopyToBuffer(info.className, className, static_cast<size_t>(maxCount)));
    }
    auto window = LiveWindow(handle);
    if (!window || maxCount <= 0) {
        return 0;
    }
    return static_cast<int>(
        KesWin32::CopyToBuffer(window->className, className, static_cast<size_t>(maxCount)));
}

int GetWindowTextW(HWND handle, LPWSTR text, int maxCount) {
    KesWin32::CProcessBus::ListedWindow listed;
    if (IsRemote(handle) && CProcessBus::Listed(handle, &listed)) {
        if (text == nullptr || maxCount <= 0) {
            return 0;
        }
        return static_cast<int>(KesWin32::CopyToBuffer(listed.title, text, static_cast<size_t>(maxCount)));
    }
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        if (text == nullptr || maxCount <= 0 || !DescribeRemote(handle, &info)) {
            return 0;
        }
        return static_cast<int>(KesWin32::CopyToBuffer(info.title, text, static_cast<size_t>(maxCount)));
    }
    auto window = LiveWindow(handle);
    if (!window || text == nullptr || maxCount <= 0) {
        return 0;
    }
    if (OwnedByCaller(*window)) {
        return static_cast<int>(
            SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
    }
    // Another thread's window: read the stored text rather than block on it.
    std::lock_guard<std::mutex> guard(Table().Lock());
    return static_cast<int>(KesWin32::CopyToBuffer(window->title, text, static_cast<size_t>(maxCount)));
}

int GetWindowTextLengthW(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(handle, &info) ? static_cast<int>(info.title.size()) : 0;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    return static_cast<int>(window->title.size());
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int command) {
    if (IsRemote(handle)) {
        return CProcessBus::Instance().Show(handle, command);
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return FALSE;
    }
    bool show = command != SW_HIDE;
    bool previous;
    bool wasMinimized;
    bool minimized;
    RECT rect;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        previous = window->visible;
        wasMinimized = window->minimized;
        window->visible = show;
        switch (command) {
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE:
                window->minimized = true;
                window->maximized = false;
                break;
            case SW_SHOWMAXIMIZED:
                window->minimized = false;
                window->maximized = true;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
            case SW_SHOWDEFAULT:
                window->minimized = false;
                window->maximized = false;
                break;
            default:
                break;  // SW_HIDE, SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE keep the state
        }
        minimized = window->minimized;
        rect = window->rect;
    }
    if (previous != show) {
        SendMessageW(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    if (minimized != wasMinimized) {
        SendMessageW(handle, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELONG(rect.right - rect.left, rect.bottom - rect.top));
    }
    KesWin32::CDisplay::Instance().Follow(handle);
    return previous ? TRUE : FALSE;
}

BOOL RedrawWindow(HWND window, const RECT* updateRect, void*, UINT flags) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    if ((flags & (RDW_INVALIDATE | RDW_ERASE)) != 0 || flags == 0) {
        KesWin32::CDisplay::Instance().Invalidate(window, updateRect);
    }
    if ((flags & RDW_UPDATENOW) != 0) {
        KesWin32::CDisplay::Instance().UpdateNow(window);
    }
    return TRUE;
}

BOOL IsWindowVisible(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(handle, &info) && info.visible ? TRUE : FALSE;
    }
    // Visible only when the window and every parent above it in this
    // process are (a parent in another process is not asked).
    auto window = Table().Get(handle);
    while (window) {
        HWND parent;
        {
            std::lock_guard<std::mutex> guard(Table().Lock());
            if (!window->visible) {
                return FALSE;
            }
            if (!window->IsChild() || window->parentPid != 0) {
                return TRUE;
            }
            parent = window->parent;
        }
        window = Table().Get(parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(handle, &info) && info.minimized ? TRUE : FALSE;
    }
    auto window = Table().Get(handle);
    if (!window) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    return window->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(handle, &info) && info.maximized ? TRUE : FALSE;
    }
    auto window = Table().Get(handle);
    if (!window) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    return window->maximized ? TRUE : FALSE;
}

namespace {

std::atomic<HWND> g_foreground{nullptr};
std::atomic<HWND> g_focus{nullptr};

}  // namespace

BOOL SetForegroundWindow(HWND window) {
    if (IsRemote(window)) {
        // Another process's window: that process brings it to the front,
        // and this one sees it there too.
        KesWin32::RemoteControl control;
        control.op = static_cast<uint32_t>(KesWin32::BusMessages::EControlOp::Foreground);
        LONG_PTR ignored = 0;
        HWND ignoredRef = nullptr;
        if (!ControlRemote(window, control, &ignored, &ignoredRef)) {
            return FALSE;
        }
        g_foreground = window;
        return TRUE;
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    g_foreground = window;
    KesWin32::CDisplay::Instance().Present(window);
    return TRUE;
}

BOOL BringWindowToTop(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    KesWin32::CDisplay::Instance().Restack(window, HWND_TOP);
    return TRUE;
}

HWND GetForegroundWindow() {
    HWND window = g_foreground.load();
    return IsWindow(window) ? window : nullptr;
}

HWND GetActiveWindow() {
    HWND window = GetForegroundWindow();
    if (window == nullptr || IsRemote(window)) {
        return nullptr;
    }
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() ? window : nullptr;
}

HWND SetFocus(HWND window) {
    if (IsRemote(window)) {
        // The keyboard focus of that window's process moves to it.
        KesWin32::RemoteControl control;
        control.op = static_cast<uint32_t>(KesWin32::BusMessages::EControlOp::Focus);
        LONG_PTR ignored = 0;
        HWND previous = nullptr;
        return ControlRemote(window, control, &ignored, &previous) ? previous : nullptr;
    }
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = g_focus.exchange(window);
    if (!IsWindow(previous)) {
        previous = nullptr;
    }
    if (previous != window) {
        if (previous != nullptr) {
            SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
        }
        if (window != nullptr) {
            SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        }
    }
    return previous;
}

HWND GetFocus() {
    HWND window = g_focus.load();
    return IsWindow(window) ? window : nullptr;
}

namespace {

void EnumChildrenOf(HWND parent, WNDENUMPROC callback, LPARAM param, bool* go) {
    for (const auto& child : Table().Dependents(parent)) {
        if (!*go) {
            return;
        }
        bool isChild;
        {
            std::lock_guard<std::mutex> guard(Table().Lock());
            isChild = child->IsChild();
        }
        if (!isChild || !IsWindow(child->handle)) {
            continue;
        }
        *go = callback(child->handle, param) != FALSE;
        EnumChildrenOf(child->handle, callback, param, go);
    }
}

// The window's client origin on the screen: its own position plus that of
// every parent above it.
bool ScreenOrigin(HWND handle, POINT* origin) {
    *origin = POINT{0, 0};
    auto window = Table().Get(handle);
    if (!window) {
        return false;
    }
    while (window) {
        HWND parent;
        {
            std::lock_guard<std::mutex> guard(Table().Lock());
            origin->x = ClampEdge(static_cast<int64_t>(origin->x) + window->rect.left);
            origin->y = ClampEdge(static_cast<int64_t>(origin->y) + window->rect.top);
            if (!window->IsChild()) {
                return true;
            }
            parent = window->parent;
        }
        window = Table().Get(parent);
    }
    return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
    if (callback == nullptr || !IsWindow(parent)) {
        SetLastError(callback == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool go = true;
    EnumChildrenOf(parent, callback, param, &go);
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    POINT origin;
    if (point == nullptr || !ScreenOrigin(window, &origin)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    point->x = ClampEdge(static_cast<int64_t>(point->x) + origin.x);
    point->y = ClampEdge(static_cast<int64_t>(point->y) + origin.y);
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    POINT origin;
    if (point == nullptr || !ScreenOrigin(window, &origin)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    point->x = ClampEdge(static_cast<int64_t>(point->x) - origin.x);
    point->y = ClampEdge(static_cast<int64_t>(point->y) - origin.y);
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    KesWin32::CDisplay::Instance().UpdateNow(window);
    return TRUE;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    if (IsRemote(handle)) {
        KesWin32::RemoteControl control;
        control.op = static_cast<uint32_t>(KesWin32::BusMessages::EControlOp::Enable);
        control.x = enable != FALSE ? 1 : 0;
        LONG_PTR wasDisabled = 0;
        HWND ignored = nullptr;
        return ControlRemote(handle, control, &wasDisabled, &ignored) && wasDisabled != 0 ? TRUE : FALSE;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return FALSE;
    }
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        wasDisabled = !window->enabled;
        window->enabled = enable != FALSE;
    }
    KesWin32::CDisplay::Instance().Follow(handle);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(handle, &info) && info.enabled ? TRUE : FALSE;
    }
    auto window = Table().Get(handle);
    if (!window) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    return window->enabled ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    if (IsRemote(handle)) {
        // Only the styles can be read across processes; the rest are
        // addresses and numbers that mean nothing here.
        KesWin32::RemoteWindowInfo info;
        if (!DescribeRemote(handle, &info)) {
            return 0;
        }
        if (index == GWL_STYLE) {
            return static_cast<LONG_PTR>(info.style);
        }
        if (index == GWL_EXSTYLE) {
            return static_cast<LONG_PTR>(info.exStyle);
        }
        if (index == GWLP_HWNDPARENT) {
            return reinterpret_cast<LONG_PTR>(info.owner);
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    if (index == GWLP_HWNDPARENT) {
        return reinterpret_cast<LONG_PTR>(ParentOf(*window));
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(window->instance);
        case GWLP_ID:
            return window->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(window->style | (window->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(window->exStyle);
        case GWLP_USERDATA:
            return window->userData;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extraBytes.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    std::memcpy(&value, window->extraBytes.data() + index, sizeof(value));
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    if (IsRemote(handle)) {
        // Styles and the owner can be set across processes; the rest are
        // addresses and numbers that mean nothing there.
        KesWin32::RemoteControl control;
        control.op = static_cast<uint32_t>(KesWin32::BusMessages::EControlOp::SetLong);
        control.index = index;
        if (index == GWLP_HWNDPARENT) {
            control.ref = reinterpret_cast<HWND>(value);
        } else if (index == GWL_STYLE || index == GWL_EXSTYLE) {
            control.value = value;
        } else {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        LONG_PTR previous = 0;
        HWND previousOwner = nullptr;
        if (!ControlRemote(handle, control, &previous, &previousOwner)) {
            return 0;
        }
        return index == GWLP_HWNDPARENT ? reinterpret_cast<LONG_PTR>(previousOwner) : previous;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    if (index == GWLP_HWNDPARENT) {
        // The owner changes; a window made a child by SetParent stays one.
        HWND previous = ParentOf(*window);
        HWND owner = reinterpret_cast<HWND>(value);
        if (!IsTopLevelParent(owner) && IsSelfOrDescendant(owner, handle)) {
            // As with SetParent: a child-styled window owned by its own
            // descendant would close a loop in the tree.
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        bool attached;
        {
            std::lock_guard<std::mutex> guard(Table().Lock());
            attached = window->attached;
        }
        AssignParent(*window, IsTopLevelParent(owner) ? nullptr : owner, attached);
        KesWin32::CDisplay::Instance().Follow(handle);
        return reinterpret_cast<LONG_PTR>(previous);
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(window->proc);
            window->proc = reinterpret_cast<WNDPROC>(value);
            return previous;
        case GWLP_HINSTANCE:
            previous = reinterpret_cast<LONG_PTR>(window->instance);
            window->instance = reinterpret_cast<HINSTANCE>(value);
            return previous;
        case GWLP_ID:
            previous = window->id;
            window->id = value;
            return previous;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(window->style | (window->visible ? WS_VISIBLE : 0));
            window->style = static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE);
            window->visible = (static_cast<DWORD>(value) & WS_VISIBLE) != 0;
            return previous;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(window->exStyle);
            window->exStyle = static_cast<DWORD>(value);
            return previous;
        case GWLP_USERDATA:
            previous = window->userData;
            window->userData = value;
            return previous;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extraBytes.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, window->extraBytes.data() + index, sizeof(previous));
    std::memcpy(window->extraBytes.data() + index, &value, sizeof(value));
    return previous;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    if (IsRemote(handle)) {
        KesWin32::RemoteWindowInfo info;
        if (rect == nullptr || !DescribeRemote(handle, &info)) {
            return FALSE;
        }
        *rect = info.rect;
        return TRUE;
    }
    auto window = LiveWindow(handle);
    if (!window || rect == nullptr) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    *rect = window->rect;
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    auto window = LiveWindow(handle);
    if (!window || rect == nullptr) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    *rect = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (IsRemote(handle)) {
        KesWin32::RemoteControl control;
        control.op = static_cast<uint32_t>(KesWin32::BusMessages::EControlOp::SetPos);
        control.x = x;
        control.y = y;
        control.cx = cx;
        control.cy = cy;
        control.flags = flags;
        LONG_PTR ignored = 0;
        HWND none = nullptr;
        return ControlRemote(handle, control, &ignored, &none) ? TRUE : FALSE;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return FALSE;
    }
    // The window may change the place it is given (and others may follow it).
    // It is told the size it can have, and whatever it makes of it is held
    // to that too.
    WINDOWPOS pos{handle, insertAfter, x, y, ClampWindowSide(cx), ClampWindowSide(cy), flags};
    SendMessageW(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    x = pos.x;
    y = pos.y;
    cx = ClampWindowSide(pos.cx);
    cy = ClampWindowSide(pos.cy);
    flags = pos.flags;
    bool moved = false;
    bool sized = false;
    const bool restack = (flags & SWP_NOZORDER) == 0;
    RECT now;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        if (restack && insertAfter == HWND_TOPMOST) {
            window->exStyle |= WS_EX_TOPMOST;
        } else if (restack && insertAfter == HWND_NOTOPMOST) {
            window->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
        }
        RECT& r = window->rect;
        // A place asked from another process may be anything: the edges are
        // worked out wide and clamped, so no edge wraps round.
        int64_t width = static_cast<int64_t>(r.right) - r.left;
        int64_t height = static_cast<int64_t>(r.bottom) - r.top;
        if ((flags & SWP_NOMOVE) == 0 && (x != r.left || y != r.top)) {
            r = RECT{x, y, ClampEdge(static_cast<int64_t>(x) + width),
                     ClampEdge(static_cast<int64_t>(y) + height)};
            moved = true;
        }
        if ((flags & SWP_NOSIZE) == 0 && (cx != width || cy != height)) {
            r.right = ClampEdge(static_cast<int64_t>(r.left) + cx);
            r.bottom = ClampEdge(static_cast<int64_t>(r.top) + cy);
            sized = true;
        }
        now = r;
        // A move toward the end of the int range can cut the size short: the
        // window is told of that as of any other size change.
        sized = sized || static_cast<int64_t>(now.right) - now.left != width ||
                static_cast<int64_t>(now.bottom) - now.top != height;
    }
    if (moved || sized) {
        WINDOWPOS changed{handle,
                          insertAfter,
                          now.left,
                          now.top,
                          now.right - now.left,
                          now.bottom - now.top,
                          flags | (moved ? 0u : static_cast<UINT>(SWP_NOMOVE)) |
                              (sized ? 0u : static_cast<UINT>(SWP_NOSIZE))};
        SendMessageW(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
    }
    if (moved) {
        SendMessageW(handle, WM_MOVE, 0, MAKELONG(now.left, now.top));
    }
    if (sized) {
        SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELONG(now.right - now.left, now.bottom - now.top));
    }
    if ((flags & SWP_SHOWWINDOW) != 0) {
        ShowWindow(handle, SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        ShowWindow(handle, SW_HIDE);
    } else if (moved || sized || restack) {
        KesWin32::CDisplay::Instance().Follow(handle);
    }
    if (restack) {
        KesWin32::CDisplay::Instance().Restack(handle, insertAfter);
    }
    return TRUE;
}

namespace KesWin32 {

void PlaceFromScreen(HWND handle, const RECT& place) {
    auto window = Table().Get(handle);
    if (!window) {
        return;
    }
    RECT before;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        before = window->rect;
        window->rect = place;
    }
    const bool moved = place.left != before.left || place.top != before.top;
    const bool sized = place.right - place.left != before.right - before.left ||
                       place.bottom - place.top != before.bottom - before.top;
    if (!moved && !sized) {
        return;
    }
    WINDOWPOS changed{handle,
                      nullptr,
                      place.left,
                      place.top,
                      place.right - place.left,
                      place.bottom - place.top,
                      SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0u : static_cast<UINT>(SWP_NOMOVE)) |
                          (sized ? 0u : static_cast<UINT>(SWP_NOSIZE))};
    SendMessageW(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
    if (moved) {
        SendMessageW(handle, WM_MOVE, 0, MAKELONG(place.left, place.top));
    }
    if (sized) {
        SendMessageW(handle, WM_SIZE, SIZE_RESTORED,
                     MAKELONG(place.right - place.left, place.bottom - place.top));
        // The new size is painted whole.
        CDisplay::Instance().Invalidate(handle, nullptr);
    }
}

}  // namespace KesWin32

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    if (IsRemote(handle)) {
        // The sender handle of a WM_COPYDATA from another process names that
        // process even when it names no window: the process id is still
        // given, with thread 0.
        DWORD pid = CProcessBus::Instance().ProcessOf(handle);
        KesWin32::RemoteWindowInfo info;
        bool alive = DescribeRemote(handle, &info);
        if (pid == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (processId != nullptr) {
            *processId = pid;
        }
        return alive ? info.threadId : 0;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    if (processId != nullptr) {
        *processId = GetCurrentProcessId();
    }
    return window->ownerThread;
}
