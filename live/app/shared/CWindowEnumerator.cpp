#include "CWindowEnumerator.h"

#include "SAutoLock.h"

#include <memory>

namespace {

const int kTitleLength = 259;
const DWORD kPathLength = 260;
const DWORD kQueryAndRead = 0x410;  // PROCESS_QUERY_INFORMATION | PROCESS_VM_READ

}  // namespace

CWindowEnumerator* CWindowEnumerator::GetInstance() {
    // Lives until the process ends.
    static CWindowEnumerator* instance = new CWindowEnumerator();
    return instance;
}

CWindowEnumerator::CWindowEnumerator() : m_targetWindow(nullptr), m_queryFullProcessImageName(nullptr) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel != nullptr) {
        m_queryFullProcessImageName = reinterpret_cast<PFN_QueryFullProcessImageNameW>(
            GetProcAddress(kernel, "QueryFullProcessImageNameW"));
    }
}

CWindowEnumerator::~CWindowEnumerator() {
    Clear();
}

void CWindowEnumerator::Refresh() {
    SOUI::SAutoLock lock(m_lock);
    ClearLocked();
    EnumWindows(&CWindowEnumerator::EnumWindowProc, reinterpret_cast<LPARAM>(this));
}

CWindowEnumerator* CWindowEnumerator::GetWindowList() {
    return this;
}

int CWindowEnumerator::GetCount() {
    SOUI::SAutoLock lock(m_lock);
    return static_cast<int>(m_list.size());
}

bool CWindowEnumerator::GetItem(int index, CWindowItem* item) {
    SOUI::SAutoLock lock(m_lock);
    if (item == nullptr || index < 0 || index >= static_cast<int>(m_list.size())) {
        return false;
    }
    *item = *m_list[static_cast<size_t>(index)];
    return true;
}

void CWindowEnumerator::SetTargetWindow(HWND window) {
    SOUI::SAutoLock lock(m_lock);
    m_targetWindow = window;
}

HWND CWindowEnumerator::GetTargetWindow() {
    SOUI::SAutoLock lock(m_lock);
    return m_targetWindow;
}

bool CWindowEnumerator::IsTargetWindowValid() {
    return IsCapturableWindow(GetTargetWindow());
}

bool CWindowEnumerator::IsCapturableWindow(HWND window) {
    if (window == nullptr || !IsWindowVisible(window)) {
        return false;
    }
    LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if ((exStyle & WS_EX_TOOLWINDOW) != 0 || (style & WS_CHILD) != 0) {
        return false;
    }
    RECT rect{};
    if (!GetWindowRect(window, &rect)) {
        return false;
    }
    return rect.right - rect.left > 0 && rect.bottom - rect.top > 0;
}

void CWindowEnumerator::Clear() {
    SOUI::SAutoLock lock(m_lock);
    ClearLocked();
}

void CWindowEnumerator::ClearLocked() {
    for (CWindowItem* item : m_list) {
        // Each icon came from the shell for this item alone.
        if (item->hIcon != nullptr) {
            DestroyIcon(item->hIcon);
        }
        delete item;
    }
    m_list.clear();
}

BOOL CALLBACK CWindowEnumerator::EnumWindowProc(HWND window, LPARAM param) {
    auto* self = reinterpret_cast<CWindowEnumerator*>(param);
    if (!IsCapturableWindow(window)) {
        return TRUE;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0) {
        return TRUE;
    }
    std::wstring path = self->GetProcessImagePath(processId);
    if (path.empty()) {
        return TRUE;
    }
    auto item = std::make_unique<CWindowItem>();
    item->hWnd = window;
    item->hIcon = GetExeIcon(path);
    wchar_t title[kTitleLength + 1] = {};
    GetWindowTextW(window, title, kTitleLength + 1);
    item->strTitle = title;
    size_t cut = path.find_last_of(L"\\/");
    item->strLabel = L"[" + (cut == std::wstring::npos ? path : path.substr(cut + 1)) + L"]:";
    self->m_list.push_back(item.release());
    return TRUE;
}

std::wstring CWindowEnumerator::GetProcessImagePath(DWORD processId) {
    HANDLE process = OpenProcess(kQueryAndRead, FALSE, processId);
    if (process == nullptr) {
        return std::wstring();
    }
    std::wstring path;
    HMODULE module = nullptr;
    DWORD needed = 0;
    wchar_t buffer[kPathLength] = {};
    if (EnumProcessModules(process, &module, sizeof(module), &needed)) {
        if (GetModuleFileNameExW(process, module, buffer, kPathLength) > 0) {
            path = buffer;
        }
    } else if (m_queryFullProcessImageName != nullptr) {
        DWORD size = kPathLength;
        if (m_queryFullProcessImageName(process, 0, buffer, &size)) {
            path.assign(buffer, size);
        }
    }
    CloseHandle(process);
    return path;
}

HICON CWindowEnumerator::GetExeIcon(const std::wstring& path) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_LARGEICON) == 0) {
        return nullptr;
    }
    return info.hIcon;
}
