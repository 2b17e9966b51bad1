// Files and folders of our Win32 subset: existence, extension, attributes
// and times, moving, deleting, creating and listing, with Windows result
// codes. Paths are this platform's paths ('/').
//
// Links are never followed by a delete: DeleteFileW and RemoveDirectoryW on
// a symbolic link remove the link, and listings report a link with
// FILE_ATTRIBUTE_REPARSE_POINT, as Windows reports its links. A file without
// its owner's write bit is read-only: as on Windows, it cannot be deleted.
#pragma once

#include "KesWinDef.h"
#include "KesWinBase.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

// A file or a folder is there (links followed).
BOOL PathFileExistsW(LPCWSTR path);
// The '.' that starts the extension of the last path component, or the
// terminating NUL when there is none (a space or a separator after the last
// '.' means none). NULL for a NULL path.
LPWSTR PathFindExtensionW(LPCWSTR path);

// The attributes of the entry itself (a link is not followed), or
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND.
DWORD GetFileAttributesW(LPCWSTR path);
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// Without MOVEFILE_REPLACE_EXISTING an existing target gives
// ERROR_ALREADY_EXISTS; a folder is never replaced (ERROR_ACCESS_DENIED).
// Across file systems a file is copied when MOVEFILE_COPY_ALLOWED is given,
// else ERROR_NOT_SAME_DEVICE.
BOOL MoveFileExW(LPCWSTR existingFile, LPCWSTR newFile, DWORD flags);
// A file or a link; a folder or a read-only file gives ERROR_ACCESS_DENIED.
BOOL DeleteFileW(LPCWSTR path);
// An empty folder (ERROR_DIR_NOT_EMPTY otherwise), or a link to a folder.
BOOL RemoveDirectoryW(LPCWSTR path);
// One folder; ERROR_ALREADY_EXISTS (183) when something of that name is
// there, ERROR_PATH_NOT_FOUND when its parent is missing.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);

// Lists a folder: the pattern's last component may hold '*' and '?'
// (compared without regard to case; "*.*" matches every name). "." and ".."
// are listed as on Windows. INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND
// when the folder cannot be listed, ERROR_FILE_NOT_FOUND when nothing
// matches; FindNextFileW ends with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE find);

#ifdef __cplusplus
#include <cstdint>

namespace KesWin32 {
// 100-nanosecond intervals since 1 January 1601 UTC, from Unix time.
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);
}  // namespace KesWin32
#endif
