// The shell's file operations of our Win32 subset: deleting files and whole
// folders (SHFileOperationW with FO_DELETE; links inside are removed, never
// followed) and starting a file as the shell does (ShellExecuteExW).
#pragma once

#include "KesWinDef.h"
#include "Registry.h"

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

// ---- starting a file as the shell does ----------------------------------------------

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u

#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

typedef struct _SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;  // above 32 on success, else an SE_ERR_ value
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: the started program; the caller closes it
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

// A file whose name ends in ".exe" is started as a program, as Windows does
// by its extension: lpParameters split by the Windows rules become its
// arguments and lpDirectory its working folder. A downloaded program has no
// execute permission here; its owner gets it first. Any other file or
// address goes to the opener as with ShellExecuteW (no process handle then).
// FALSE on failure with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_BAD_EXE_FORMAT for a file that is no program, ERROR_ACCESS_DENIED,
// ERROR_NO_ASSOCIATION, or ERROR_INVALID_PARAMETER for a bad structure.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
