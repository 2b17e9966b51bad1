#include "ShellFileInfo.h"

#include <windows.h>

#include "KesWideText.h"

#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace {

struct IconSet {
    std::mutex lock;
    std::set<uintptr_t> live;
    uintptr_t next = 0x1C0010;
};

IconSet& Icons() {
    static IconSet* icons = new IconSet();
    return *icons;
}

}  // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD, SHFILEINFOW* info, UINT infoSize, UINT flags) {
    if (path == nullptr || info == nullptr || infoSize < sizeof(SHFILEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat status {};
    if (stat(KesWin32::WideToUtf8(path).c_str(), &status) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::memset(info, 0, sizeof(*info));
    if ((flags & SHGFI_ICON) != 0) {
        IconSet& icons = Icons();
        std::lock_guard<std::mutex> guard(icons.lock);
        uintptr_t value = icons.next;
        icons.next += 0x10;
        icons.live.insert(value);
        info->hIcon = reinterpret_cast<HICON>(value);
    }
    if ((flags & SHGFI_DISPLAYNAME) != 0) {
        std::wstring name(path);
        size_t cut = name.find_last_of(L"\\/");
        KesWin32::CopyToBuffer(cut == std::wstring::npos ? name : name.substr(cut + 1), info->szDisplayName,
                               MAX_PATH);
    }
    return 1;
}

BOOL DestroyIcon(HICON icon) {
    IconSet& icons = Icons();
    std::lock_guard<std::mutex> guard(icons.lock);
    if (icons.live.erase(reinterpret_cast<uintptr_t>(icon)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace KesWin32 {

size_t LiveIconCount() {
    IconSet& icons = Icons();
    std::lock_guard<std::mutex> guard(icons.lock);
    return icons.live.size();
}

}  // namespace KesWin32
