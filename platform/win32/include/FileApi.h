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

// ---- file handles, times and attributes ------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// A handle on a file (closed by CloseHandle). Sharing is not enforced here.
// A folder cannot be opened (ERROR_ACCESS_DENIED). INVALID_HANDLE_VALUE on
// failure, with the last error.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
// The access and last-write times of the file are set (a null time is left
// as it is); there is no creation time to set on this platform, so a given
// one is accepted and has no effect.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
// FILE_ATTRIBUTE_READONLY clears the owner's write bit, its absence sets it
// again; the other attributes have no equivalent here and are accepted.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
// MoveFileExW with MOVEFILE_COPY_ALLOWED: never replaces; a folder moves
// within its file system.
BOOL MoveFileW(LPCWSTR existingFile, LPCWSTR newFile);
// This platform has no short names: the path's long form is the path itself
// when it exists. Length without NUL, the size needed when the buffer is too
// small, 0 (ERROR_FILE_NOT_FOUND) when nothing is there.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength);
