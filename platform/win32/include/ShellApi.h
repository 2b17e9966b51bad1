// The shell's file operations of our Win32 subset: deleting files and whole
// folders (SHFileOperationW with FO_DELETE). Links inside are removed, never
// followed.
#pragma once

#include "KesWinDef.h"

#define FO_MOVE 0x0001u
#define FO_COPY 0x0002u
#define FO_DELETE 0x0003u
#define FO_RENAME 0x0004u

#define FOF_SILENT 0x0004u
#define FOF_NOCONFIRMATION 0x0010u
#define FOF_ALLOWUNDO 0x0040u
#define FOF_NOERRORUI 0x0400u

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    LPCWSTR pFrom;  // paths, each NUL-terminated, the list ended by a second NUL
    LPCWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// FO_DELETE only (to the recycle bin never: there is none): every path of
// the list, a file or a folder with its contents. 0 on success; a Windows
// error code otherwise (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, and
// ERROR_INVALID_PARAMETER for another operation).
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);
