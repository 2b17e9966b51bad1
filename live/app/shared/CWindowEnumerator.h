// The list of top-level windows that the teacher can share as an
// application, and the window chosen as the share target. Process-wide,
// created on first use. Refresh may run on a worker thread; the share-target
// picker reads the finished list by count and index.
#pragma once

#include <windows.h>

#include "CWindowItem.h"
#include "SCriticalSection.h"

#include <string>
#include <vector>

class CWindowEnumerator {
public:
    static CWindowEnumerator* GetInstance();

    // Empties the list and rebuilds it from EnumWindows, front to back.
    void Refresh();
    // The list for the share-target picker's adapter.
    CWindowEnumerator* GetWindowList();
    int GetCount();
    // A copy of the item at `index`; false when there is none.
    bool GetItem(int index, CWindowItem* item);

    void SetTargetWindow(HWND window);
    HWND GetTargetWindow();
    bool IsTargetWindowValid();

    // Visible, neither a tool window nor a child, with a non-empty rectangle.
    static bool IsCapturableWindow(HWND window);
    void Clear();

    static BOOL CALLBACK EnumWindowProc(HWND window, LPARAM param);
    // The program file of a process; empty when it cannot be read.
    std::wstring GetProcessImagePath(DWORD processId);
    static HICON GetExeIcon(const std::wstring& path);

private:
    CWindowEnumerator();
    ~CWindowEnumerator();
    CWindowEnumerator(const CWindowEnumerator&) = delete;
    CWindowEnumerator& operator=(const CWindowEnumerator&) = delete;

    void ClearLocked();

    std::vector<CWindowItem*> m_list;
    SOUI::SCriticalSection m_lock;
    HWND m_targetWindow;

    typedef BOOL(WINAPI* PFN_QueryFullProcessImageNameW)(HANDLE, DWORD, LPWSTR, PDWORD);
    PFN_QueryFullProcessImageNameW m_queryFullProcessImageName;  // absent on old systems
};
