// Window classes, and windows made and destroyed, of our Win32 subset.
#include <windows.h>

#include "CCloseSignalWatcher.h"
#include "CDisplay.h"
#include "CProcessBus.h"
#include "CThreadQueue.h"
#include "CWindowTable.h"
#include "KesWideText.h"
#include "WindowAccess.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using KesWin32::CProcessBus;
using KesWin32::CThreadQueue;
using KesWin32::CWin32Window;
using KesWin32::CWindowTable;

ATOM RegisterClassExW(const WNDCLASSEXW* wndClass) {
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(wndClass->lpszClassName) || wndClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    KesWin32::WindowClass entry;
    entry.name = wndClass->lpszClassName;
    entry.proc = wndClass->lpfnWndProc;
    entry.style = wndClass->style;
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

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    KesWin32::WindowClass wndClass;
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
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    window->instance = instance;
    window->id = (style & WS_CHILD) != 0 ? reinterpret_cast<LONG_PTR>(menu) : 0;
    // Headless: a default position or size is simply 0.
    int left = x == CW_USEDEFAULT ? 0 : x;
    int top = y == CW_USEDEFAULT ? 0 : y;
    int cx = width == CW_USEDEFAULT ? 0 : ClampWindowSide(width);
    int cy = height == CW_USEDEFAULT ? 0 : ClampWindowSide(height);
    window->rect = RECT{left, top, ClampEdge(static_cast<int64_t>(left) + cx),
                        ClampEdge(static_cast<int64_t>(top) + cy)};
    window->extraBytes.assign(static_cast<size_t>(wndClass.cbWndExtra), 0);
    AssignParent(*window, parent, false);
    HWND handle = Table().Add(window);
    KesInstallCloseOnSignal();
    if (parent == nullptr || IsRemote(parent) || (style & WS_CHILD) == 0) {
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
        if (window->destroying) {
            return TRUE;
        }
        window->destroying = true;
        window->visible = false;
    }
    KesWin32::CDisplay::Instance().Forget(handle);
    KesWin32::CallWindow(handle, WM_DESTROY, 0, 0);
    for (const auto& dependent : Table().Dependents(handle)) {
        if (OwnedByCaller(*dependent)) {
            DestroyWindow(dependent->handle);
        } else {
            // Another thread's window: that thread alone may destroy it, so
            // it only loses its parent.
            std::lock_guard<std::mutex> guard(Table().Lock());
            dependent->parent = nullptr;
            dependent->attached = false;
            dependent->parentPid = 0;
            dependent->style &= ~static_cast<DWORD>(WS_CHILD);
        }
    }
    KesWin32::CallWindow(handle, WM_NCDESTROY, 0, 0);
    Table().Remove(handle);
    window->queue->ForgetWindow(handle);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    if (window == nullptr) {
        return FALSE;
    }
    if (IsRemote(window)) {
        KesWin32::RemoteWindowInfo info;
        return DescribeRemote(window, &info) ? TRUE : FALSE;
    }
    return window == GetDesktopWindow() || Table().Get(window) != nullptr;
}
