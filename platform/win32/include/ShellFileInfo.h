// The shell's file information of our Win32 subset: the icon of a program
// file. Nothing is drawn here, so an icon is only a handle that stays valid
// until DestroyIcon; the live count lets tests see that none is leaked.
#pragma once

#include "KesWinDef.h"

#define SHGFI_LARGEICON 0x000000000u
#define SHGFI_SMALLICON 0x000000001u
#define SHGFI_ICON 0x000000100u
#define SHGFI_DISPLAYNAME 0x000000200u

typedef struct _SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
} SHFILEINFOW;

// Only SHGFI_ICON (with SHGFI_LARGEICON or SHGFI_SMALLICON) and
// SHGFI_DISPLAYNAME. Non-zero on success; 0 when the file does not exist.
// The icon belongs to the caller, who frees it with DestroyIcon.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info, UINT infoSize, UINT flags);
BOOL DestroyIcon(HICON icon);

#ifdef __cplusplus
#include <cstddef>

namespace KesWin32 {

// Icons handed out and not yet destroyed.
size_t LiveIconCount();

}  // namespace KesWin32
#endif
