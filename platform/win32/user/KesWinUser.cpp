// Windows, messages and timers of our Win32 subset.
#include <windows.h>

#include "CCloseSignalWatcher.h"
#include "CProcessBus.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "KesWideText.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using KesWin32::CProcessBus;
using KesWin32::CThreadQueue;
using KesWin32::CWin32Window;
using KesWin32::CWindowTable;

namespace {

CWindowTable& Table() {
    return CWindowTable::Instance();
}

// Looks in this process's table only, so the desktop and windows of other processes fail here too;
// functions that support remote windows test IsRemote before calling it. Sets the last error,
// which a direct Table().Get does not.
std::shared_ptr<CWin32Window> LiveWindow(HWND window) {
    auto found = Table().Get(window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return found;
}

bool OwnedByCaller(const CWin32Window& window) {
    return window.ownerThread == GetCurrentThreadId();
}

// Null, the desktop and HWND_MESSAGE all mean no parent. Callers then store null, so that IsChild
// and TopLevel have one form to test.
bool IsTopLevelParent(HWND parent) {
    return parent == nullptr || parent == GetDesktopWindow() || parent == HWND_MESSAGE;
}

// A window of another process (see CProcessBus): what can be read of it is
// asked of its process each time, so it is never stale.
bool IsRemote(HWND window) {
    return CProcessBus::IsRemote(window);
}

bool DescribeRemote(HWND window, KesWin32::SRemoteWindowInfo* info) {
    return CProcessBus::Instance().Describe(window, info);
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wndClass) {
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(wndClass->lpszClassName) || wndClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    KesWin32::SWindowClass entry;
    entry.name = wndClass->lpszClassName;
    entry.proc = wndClass->lpfnWndProc;
    entry.style = wndClass->style;
    // The size is later cast to size_t for the window's extra bytes, where a negative value would
    // become a huge one.
    entry.cbWndExtra = wndClass->cbWndExtra > 0 ? wndClass->cbWndExtra : 0;
    entry.instance = wndClass->hInstance;
    ATOM atom = Table().RegisterClass(entry);
    if (atom == 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    }
    return atom;
}

ATOM RegisterClassExA(const WNDCLASSEXA* wndClass) {
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring name = KesWin32::Utf8ToWide(wndClass->lpszClassName);
    WNDCLASSEXW wide{};
    wide.cbSize = sizeof(wide);
    wide.style = wndClass->style;
    wide.lpfnWndProc = wndClass->lpfnWndProc;
    wide.cbWndExtra = wndClass->cbWndExtra;
    wide.hInstance = wndClass->hInstance;
    wide.lpszClassName = name.c_str();
    return RegisterClassExW(&wide);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!Table().UnregisterClass(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

// Builds the window, lists it, then offers it to its own procedure with WM_NCCREATE and WM_CREATE.
// The order matters: the messages find the window by handle, so it must be in the table first,
// which also means that other threads can find it before WM_CREATE has run. What the window needs
// of its class is copied, so the class may be unregistered later.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    KesWin32::SWindowClass wndClass;
    if (!Table().FindClass(className, &wndClass)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (IsTopLevelParent(parent)) {
        parent = nullptr;
    } else if (!IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto window = std::make_shared<CWin32Window>();
    window->className = wndClass.name;
    window->ownerThread = GetCurrentThreadId();
    window->queue = CThreadQueue::Current();
    window->title = windowName != nullptr ? windowName : L"";
    window->proc = wndClass.proc;
    window->parent = parent;
    // Visibility lives in the visible flag alone; WS_VISIBLE is taken out here and put back when
    // the style is read. The window starts hidden, and the ShowWindow at the end makes it visible,
    // so WM_SHOWWINDOW is sent after WM_CREATE.
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    window->instance = instance;
    window->id = (style & WS_CHILD) != 0 ? reinterpret_cast<LONG_PTR>(menu) : 0;
    // Headless: a default position or size is simply 0.
    int left = x == CW_USEDEFAULT ? 0 : x;
    int top = y == CW_USEDEFAULT ? 0 : y;
    int cx = width == CW_USEDEFAULT || width < 0 ? 0 : width;
    int cy = height == CW_USEDEFAULT || height < 0 ? 0 : height;
    window->rect = RECT{left, top, left + cx, top + cy};
    window->extraBytes.assign(static_cast<size_t>(wndClass.cbWndExtra), 0);
    HWND handle = Table().Add(window);
    KesInstallCloseOnSignal();
    if (parent == nullptr) {
        CProcessBus::Instance().EnsureListening();  // other processes may look for it
    }

    CREATESTRUCTW create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = cx;
    create.cy = cy;
    create.x = left;
    create.y = top;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // WM_NCCREATE refuses with 0 and WM_CREATE with -1; after a refusal by the first, the second
    // is not sent. Either way DestroyWindow takes the listed window out again, so the procedure
    // also sees WM_DESTROY and WM_NCDESTROY.
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
        SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if ((style & WS_VISIBLE) != 0 && IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    std::wstring wideClass;
    LPCWSTR classArg = reinterpret_cast<LPCWSTR>(className);  // an atom stays an atom
    if (!IS_INTRESOURCE(className)) {
        wideClass = className != nullptr ? KesWin32::Utf8ToWide(className) : std::wstring();
        classArg = wideClass.c_str();
    }
    std::wstring wideTitle = windowName != nullptr ? KesWin32::Utf8ToWide(windowName) : std::wstring();
    return CreateWindowExW(exStyle, classArg, windowName != nullptr ? wideTitle.c_str() : nullptr, style, x,
                           y, width, height, parent, menu, instance, param);
}

// Tears down from the outside in: WM_DESTROY to the window, then its children and owned windows,
// then WM_NCDESTROY, and only then does the handle leave the table. Both messages go out while the
// handle is still listed. Only the owner thread may call it, since the procedure must run there.
BOOL DestroyWindow(HWND handle) {
    auto window = LiveWindow(handle);
    if (!window) {
        return FALSE;
    }
    if (!OwnedByCaller(*window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        // A procedure that calls DestroyWindow again while handling WM_DESTROY ends here with
        // TRUE, instead of getting the messages twice. Once the flag is set, FindLocal skips the
        // window as well.
        if (window->destroying) {
            return TRUE;
        }
        window->destroying = true;
        window->visible = false;
    }
    KesWin32::CallWindow(handle, WM_DESTROY, 0, 0);
    // Dependents returns a copy, so the recursive calls can lock and change the table. An entry
    // that an earlier step already destroyed just fails its look-up.
    for (const auto& dependent : Table().Dependents(handle)) {
        if (OwnedByCaller(*dependent)) {
            DestroyWindow(dependent->handle);
        } else {
            // Another thread's window: that thread alone may destroy it, so
            // it only loses its parent.
            std::lock_guard<std::mutex> guard(Table().Lock());
            dependent->parent = nullptr;
            dependent->style &= ~static_cast<DWORD>(WS_CHILD);
        }
    }
    KesWin32::CallWindow(handle, WM_NCDESTROY, 0, 0);
    // Removal comes before ForgetWindow, so that new posts fail at the look-up before the queue
    // drops what it holds for the window. The local reference keeps the object, and so its queue
    // pointer, alive after the table lets go.
    Table().Remove(handle);
    window->queue->ForgetWindow(handle);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    if (window == nullptr) {
        return FALSE;
    }
    if (IsRemote(window)) {
        KesWin32::SRemoteWindowInfo info;
        return DescribeRemote(window, &info) ? TRUE : FALSE;
    }
    // The desktop has a handle but no table entry, so it needs its own test.
    return window == GetDesktopWindow() || Table().Get(window) != nullptr;
}

HWND GetDesktopWindow() {
    return Table().Desktop();
}

HWND GetParent(HWND handle) {
    auto window = LiveWindow(handle);
    if (!window) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    // A child's parent, or the owner of an owned pop-up, as Windows answers.
    if ((window->style & WS_CHILD) != 0 || (window->style & WS_POPUP) != 0) {
        return window->parent;
    }
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    auto window = LiveWindow(child);
    if (!window) {
        return nullptr;
    }
    if (IsTopLevelParent(newParent)) {
        newParent = nullptr;
    } else if (!IsWindow(newParent) || newParent == child) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    HWND old = window->parent;
    window->parent = newParent;
    // A window without a parent reports the desktop, so null is left to mean failure.
    return old != nullptr ? old : GetDesktopWindow();
}

int GetClassNameW(HWND handle, LPWSTR className, int maxCount) {
    if (IsRemote(handle)) {
        KesWin32::SRemoteWindowInfo info;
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
    if (IsRemote(handle)) {
        KesWin32::SRemoteWindowInfo info;
        if (text == nullptr || maxCount <= 0 || !DescribeRemote(handle, &info)) {
            return 0;
        }
        return static_cast<int>(KesWin32::CopyToBuffer(info.title, text, static_cast<size_t>(maxCount)));
    }
    auto window = LiveWindow(handle);
    if (!window || text == nullptr || maxCount <= 0) {
        return 0;
    }
    // The owner asks its own procedure, which may answer WM_GETTEXT with text of its own; other
    // threads get the stored title, which can differ.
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
        KesWin32::SRemoteWindowInfo info;
        return DescribeRemote(handle, &info) ? static_cast<int>(info.title.size()) : 0;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    // Reads the stored title and must not send WM_GETTEXTLENGTH: DefWindowProcW answers that
    // message by calling this function, and the two would call each other without end.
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
    // Each command but SW_HIDE makes the window visible, minimizing included. A hidden window
    // given SW_MINIMIZE gets visible and minimized set and one WM_SHOWWINDOW with TRUE, and the
    // call returns FALSE for its former state.
    bool show = command != SW_HIDE;
    bool previous;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        previous = window->visible;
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
    }
    // Sent after the lock is released, because the procedure may call functions that take it.
    // Showing a visible window again sends nothing.
    if (previous != show) {
        SendMessageW(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    return previous ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) {
    if (IsRemote(handle)) {
        KesWin32::SRemoteWindowInfo info;
        return DescribeRemote(handle, &info) && info.visible ? TRUE : FALSE;
    }
    // Visible only when the window and every parent above it are.
    auto window = Table().Get(handle);
    // Climbs until it meets a window that is no child. A parent missing from this process's table
    // ends the loop, and the answer is FALSE. The lock is dropped before each Get, which may take
    // it itself.
    while (window) {
        HWND parent;
        {
            std::lock_guard<std::mutex> guard(Table().Lock());
            if (!window->visible) {
                return FALSE;
            }
            if (!window->IsChild()) {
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
        KesWin32::SRemoteWindowInfo info;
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
    auto window = Table().Get(handle);
    if (!window) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    return window->maximized ? TRUE : FALSE;
}

namespace {

// One value each for the whole process, kept as bare handles: a window may be destroyed while it
// is named here, so the readers test the handle with IsWindow. The table never gives a handle out
// twice, so an old one cannot come to mean a new window.
std::atomic<HWND> g_foreground{nullptr};
std::atomic<HWND> g_focus{nullptr};

}  // namespace

BOOL SetForegroundWindow(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    g_foreground = window;
    return TRUE;
}

HWND GetForegroundWindow() {
    HWND window = g_foreground.load();
    return IsWindow(window) ? window : nullptr;
}

HWND SetFocus(HWND window) {
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The new focus is stored before any message goes out, so a handler that calls GetFocus sees
    // the new window. Moving from A to B sends A WM_KILLFOCUS naming B, then B WM_SETFOCUS naming
    // A; setting the same window again sends neither. A former window that is gone counts as null.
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

// Walks depth first, each child before its own children: for A with child A1, then B, the order is
// A, A1, B. The go flag is shared by all levels, so one FALSE from the callback ends the whole
// walk.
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
        // Dependents also returns owned pop-ups, which are no children, and the callback may have
        // destroyed windows from the copied list; both are passed over.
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
            // Positions are relative to the parent, so they add up: a child at (5, 7) in a
            // top-level window at (100, 200) has its origin at (105, 207).
            origin->x += window->rect.left;
            origin->y += window->rect.top;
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
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    POINT origin;
    if (point == nullptr || !ScreenOrigin(window, &origin)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    return IsWindow(window);
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    auto window = LiveWindow(handle);
    if (!window) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    // The return value tells the former state, not success: TRUE when the window was disabled.
    // Only the flag changes; no message is sent.
    bool wasDisabled = !window->enabled;
    window->enabled = enable != FALSE;
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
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
        KesWin32::SRemoteWindowInfo info;
        if (!DescribeRemote(handle, &info)) {
            return 0;
        }
        if (index == GWL_STYLE) {
            return static_cast<LONG_PTR>(info.style);
        }
        if (index == GWL_EXSTYLE) {
            return static_cast<LONG_PTR>(info.exStyle);
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(Table().Lock());
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(window->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(window->parent);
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
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offset 8 passes (8 + 8
    // = 16) and 9 does not. The sign is tested first because the cast would turn a negative index
    // into a huge one.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extraBytes.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    std::memcpy(&value, window->extraBytes.data() + index, sizeof(value));
    return value;
}

// Returns the former value, which for GWLP_WNDPROC is what a subclassing procedure hands to
// CallWindowProcW. Works on windows of this process from any thread, and sends no message for any
// index.
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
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
        case GWLP_HWNDPARENT:
            previous = reinterpret_cast<LONG_PTR>(window->parent);
            // IsTopLevelParent takes no lock and can run here; IsWindow may take the mutex that is
            // already held and would deadlock.
            window->parent =
                IsTopLevelParent(reinterpret_cast<HWND>(value)) ? nullptr : reinterpret_cast<HWND>(value);
            return previous;
        case GWLP_ID:
            previous = window->id;
            window->id = value;
            return previous;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(window->style | (window->visible ? WS_VISIBLE : 0));
            // Splits the value as CreateWindowExW does: WS_VISIBLE goes to the visible flag, the
            // rest to style. Unlike ShowWindow, this changes visibility without WM_SHOWWINDOW.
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
        KesWin32::SRemoteWindowInfo info;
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
    // Windows have no frame here, so the client area is the whole rectangle moved to 0, 0: {10,
    // 20, 110, 70} gives {0, 0, 100, 50}.
    std::lock_guard<std::mutex> guard(Table().Lock());
    *rect = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return TRUE;
}

// Changes the rectangle under the lock, then reports from the copy in now, because procedures must
// run unlocked and may move the window again. WM_MOVE and WM_SIZE go out only for a requested
// change of position or size. The insert-after window is ignored, as no stacking order is kept.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
    auto window = LiveWindow(handle);
    if (!window) {
        return FALSE;
    }
    bool moved = false;
    bool sized = false;
    RECT now;
    {
        std::lock_guard<std::mutex> guard(Table().Lock());
        RECT& r = window->rect;
        LONG width = r.right - r.left;
        LONG height = r.bottom - r.top;
        if ((flags & SWP_NOMOVE) == 0 && (x != r.left || y != r.top)) {
            // A move keeps the size, and the resize after it starts from the moved corner: {10,
            // 20, 110, 70} moved to 30, 40 is {30, 40, 130, 90}, and then sized to 200 by 80 is
            // {30, 40, 230, 120}.
            r = RECT{x, y, x + width, y + height};
            moved = true;
        }
        if ((flags & SWP_NOSIZE) == 0 && (cx != width || cy != height)) {
            r.right = r.left + (cx > 0 ? cx : 0);
            r.bottom = r.top + (cy > 0 ? cy : 0);
            sized = true;
        }
        now = r;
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
    }
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    if (IsRemote(handle)) {
        // The sender handle of a WM_COPYDATA from another process names that
        // process even when it names no window: the process id is still
        // given, with thread 0.
        DWORD pid = CProcessBus::Instance().ProcessOf(handle);
        KesWin32::SRemoteWindowInfo info;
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

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::wstring name;
    // Find compares names and may hand them to other processes, so an atom is first turned into
    // its class name. The string sits outside the branch because className points into it
    // afterwards.
    if (className != nullptr && IS_INTRESOURCE(className)) {
        KesWin32::SWindowClass wndClass;
        if (!Table().FindClass(className, &wndClass)) {
            return nullptr;
        }
        name = wndClass.name;
        className = name.c_str();
    }
    HWND found = Table().Find(className, windowName);
    if (found == nullptr) {
        SetLastError(ERROR_NOT_FOUND);
    }
    return found;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (callback == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const auto& window : Table().TopLevel()) {
        // The list is a copy, so a window destroyed by an earlier callback is skipped. A callback
        // that stops here also keeps the remote windows from being listed.
        if (IsWindow(window->handle) && !callback(window->handle, param)) {
            return TRUE;
        }
    }
    // Then the top-level windows of the other processes on the bus.
    for (HWND remote : CProcessBus::Instance().EnumRemote()) {
        if (!callback(remote, param)) {
            break;
        }
    }
    return TRUE;
}

// The answers here let creation succeed for a class that handles neither creation message: TRUE
// for WM_NCCREATE, and 0 from the default branch for WM_CREATE, where only -1 refuses.
LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            // Runs WM_DESTROY inside this call; a procedure that wants its window to stay open
            // must answer WM_CLOSE itself and not pass it on.
            DestroyWindow(handle);
            return 0;
        case WM_SETTEXT: {
            auto window = Table().Get(handle);
            if (!window) {
                return FALSE;
            }
            const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
            std::lock_guard<std::mutex> guard(Table().Lock());
            window->title = text != nullptr ? text : L"";
            return TRUE;
        }
        case WM_GETTEXT: {
            auto window = Table().Get(handle);
            if (!window) {
                return 0;
            }
            std::lock_guard<std::mutex> guard(Table().Lock());
            return static_cast<LRESULT>(
                KesWin32::CopyToBuffer(window->title, reinterpret_cast<wchar_t*>(lParam), wParam));
        }
        case WM_GETTEXTLENGTH:
            return GetWindowTextLengthW(handle);
        default:
            return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(window, message, wParam, lParam)
                           : DefWindowProcW(window, message, wParam, lParam);
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) {
    // Nothing is drawn; a cursor only has to be a non-null handle.
    static int arrow;
    return reinterpret_cast<HCURSOR>(&arrow);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) {
        return CThreadQueue::Current()->Post(nullptr, message, wParam, lParam) ? TRUE : FALSE;
    }
    if (window == reinterpret_cast<HWND>(0xffff)) {  // HWND_BROADCAST
        // A broadcast reaches this process's top-level windows only, and a failed post to one of
        // them does not change the result. The copied list lets Post run without the table's lock,
        // which must not be held while a queue's lock is taken.
        for (const auto& top : Table().TopLevel()) {
            top->queue->Post(top->handle, message, wParam, lParam);
        }
        return TRUE;
    }
    if (IsRemote(window)) {
        return CProcessBus::Instance().Post(window, message, wParam, lParam);
    }
    auto target = Table().Get(window);
    if (!target || !target->queue->Post(window, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // Find does not create a queue: a thread that has made no message call yet has none, and
    // posting to it fails. The receiver has to make one first, such as PeekMessageW.
    auto queue = CThreadQueue::Find(threadId);
    if (!queue || !queue->Post(nullptr, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

// Takes one of three ways: over the bus to another process, a direct call for a window of this
// thread, or through the owner's queue with a wait for the answer. While waiting on another thread
// the caller still handles sends to itself, so its own window procedures can run inside this call;
// hold no lock across it that they might take. A missing window and a procedure's 0 look the same
// in the result.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemote(handle)) {
        LRESULT result = 0;
        CProcessBus::Instance().Send(handle, message, wParam, lParam, INFINITE, &result);
        return result;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    if (OwnedByCaller(*window)) {
        return KesWin32::CallWindow(handle, message, wParam, lParam);
    }
    LRESULT result = 0;
    window->queue->SendFromOtherThread(CThreadQueue::Current(), handle, message, wParam, lParam, INFINITE,
                                       &result);
    return result;
}

LRESULT SendMessageTimeoutW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
    if (IsRemote(handle)) {
        LRESULT answer = 0;
        if (!CProcessBus::Instance().Send(handle, message, wParam, lParam, timeout, &answer)) {
            return 0;
        }
        if (result != nullptr) {
            *result = static_cast<DWORD_PTR>(answer);
        }
        return 1;
    }
    auto window = LiveWindow(handle);
    if (!window) {
        return 0;
    }
    LRESULT answer = 0;
    if (OwnedByCaller(*window)) {
        answer = KesWin32::CallWindow(handle, message, wParam, lParam);
    } else if (!window->queue->SendFromOtherThread(CThreadQueue::Current(), handle, message, wParam, lParam,
                                                   timeout, &answer)) {
        // The message stays with the other thread and may be handled after this return, so
        // anything lParam points to must outlive the wait.
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result != nullptr) {
        *result = static_cast<DWORD_PTR>(answer);
    }
    return 1;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    static std::mutex lock;
    static std::map<std::wstring, UINT>* messages = new std::map<std::wstring, UINT>();
    if (name == nullptr || *name == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(lock);
    std::wstring key = KesWin32::ToLowerAscii(name);
    auto it = messages->find(key);
    if (it != messages->end()) {
        return it->second;
    }
    // Entries are never removed, so the map's size is the count of names given out: the first name
    // gets 0xC000, the second 0xC001, and a known name, compared in lower case, its former number.
    UINT number = 0xC000 + static_cast<UINT>(messages->size());
    (*messages)[key] = number;
    return number;
}

void PostQuitMessage(int exitCode) {
    CThreadQueue::Current()->PostQuit(exitCode);
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    // A window of -1 is let through as a filter for Take, not looked up as a handle. The error
    // result -1 is not FALSE, so a loop that tests only for non-zero runs on after it.
    if (msg == nullptr || (window != nullptr && window != reinterpret_cast<HWND>(-1) && !IsWindow(window))) {
        SetLastError(msg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    CThreadQueue::Current()->Take(msg, window, filterMin, filterMax, true, INFINITE);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG local;
    // A wait of 0 makes this a poll. The local MSG gives Take somewhere to write when the caller
    // passes null.
    bool found = CThreadQueue::Current()->Take(msg != nullptr ? msg : &local, window, filterMin, filterMax,
                                               (removeFlags & PM_REMOVE) != 0, 0);
    return found ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}  // no keyboard here

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    // A timer with its own procedure is called straight from here. This test must come before the
    // one for a null window: thread timers have no window and would be dropped there.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == nullptr) {
        return 0;
    }
    auto window = Table().Get(msg->hwnd);
    if (!window) {
        // Taken from the queue, but its window went away before dispatch.
        KesWin32::DiscardMessage(*msg);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!OwnedByCaller(*window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return KesWin32::CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
    MSG msg;
    // Taken with remove false: the message is only noticed and stays queued for the next
    // GetMessageW or PeekMessageW.
    CThreadQueue::Current()->Take(&msg, nullptr, 0, 0, false, INFINITE);
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
    // No handles can be waited on, only the message queue. With a count of 0, a waiting message is
    // reported as WAIT_OBJECT_0 + 0.
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    MSG msg;
    return CThreadQueue::Current()->Take(&msg, nullptr, 0, 0, false, milliseconds) ? WAIT_OBJECT_0
                                                                                   : WAIT_TIMEOUT;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window != nullptr) {
        auto target = LiveWindow(window);
        if (!target) {
            return 0;
        }
        target->queue->SetTimer(window, id, elapse, proc);
        return id != 0 ? id : 1;
    }
    // A thread timer: a new id unless the id names one of this thread's timers.
    static std::atomic<UINT_PTR> nextId{0x7FF0};
    auto queue = CThreadQueue::Current();
    // Passing back the id of a running thread timer keeps that id; others get a new one. In a
    // fresh process, asking for 5 gives 0x7FF0, and asking again with 0x7FF0 keeps it. The counter
    // is atomic because all threads share it.
    if (id == 0 || !queue->HasThreadTimer(id)) {
        id = nextId++;
    }
    queue->SetTimer(nullptr, id, elapse, proc);
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::shared_ptr<CThreadQueue> queue;
    if (window != nullptr) {
        auto target = LiveWindow(window);
        if (!target) {
            return FALSE;
        }
        // Same choice of queue as in SetTimer, so the timer is searched for where it was stored; a
        // thread timer can therefore be stopped only by its own thread.
        queue = target->queue;
    } else {
        queue = CThreadQueue::Current();
    }
    return queue->KillTimer(window, id) ? TRUE : FALSE;
}

KES_LOOP_STEP KesGetMessageTimeout(LPMSG msg, DWORD milliseconds) {
    // Unlike GetMessageW, this tells time-out, quit and message apart. Idle means that the time
    // passed with nothing found, and msg then holds no message to dispatch; with 0 milliseconds
    // the call is a poll.
    if (!CThreadQueue::Current()->Take(msg, nullptr, 0, 0, true, milliseconds)) {
        return KES_LOOP_IDLE;
    }
    return msg->message == WM_QUIT ? KES_LOOP_QUIT : KES_LOOP_MESSAGE;
}

void KesSetDiscardProc(UINT messageFirst, UINT messageLast, KES_DISCARDPROC proc) {
    KesWin32::SetDiscardProc(messageFirst, messageLast, proc);
}

void KesInstallCloseOnSignal() {
    // CreateWindowExW calls this for each window it makes, so Install has to bear repeated calls.
    KesWin32::CCloseSignalWatcher::Install();
}
