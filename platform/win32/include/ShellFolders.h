// Known folders, the temporary folder and a few path functions of our Win32
// subset, mapped to this platform's per-user folders:
//   CSIDL_APPDATA        $XDG_CONFIG_HOME, else ~/.config
//   CSIDL_LOCAL_APPDATA  $XDG_DATA_HOME, else ~/.local/share
//   CSIDL_PERSONAL       $XDG_DOCUMENTS_DIR, else ~/Documents
//   CSIDL_DESKTOPDIRECTORY $XDG_DESKTOP_DIR, else ~/Desktop
//   CSIDL_COMMON_APPDATA $KES_COMMON_APPDATA (tests), else the first folder
//                        of $XDG_DATA_DIRS, else /usr/local/share
// The temporary folder is $TMPDIR, else the user's own ~/.cache/kestrin/tmp
// (never a fixed folder shared by all users). Paths use '/' here; folder
// paths come back without a trailing separator except GetTempPathW's, as on
// Windows.
#pragma once

#include "KesWinDef.h"
#include "KesWinBase.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000

// path: a buffer of MAX_PATH characters. FALSE when the folder cannot be
// determined, does not fit, or (create) cannot be created.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);

// The temporary folder with a trailing '/'; creates the per-user fallback.
// Returns the length without the NUL, or the size needed (with the NUL) when
// the buffer is too small, or 0 on failure.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);

// Removes the last component (and its separator): "/a/b" -> "/a",
// "/a" -> "/", "/a/b/" -> "/a/b". TRUE when something was removed.
BOOL PathRemoveFileSpecW(LPWSTR path);

// Creates the folder and its missing parents. ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS (a folder is there), ERROR_FILE_EXISTS (a file is
// there), ERROR_BAD_PATHNAME (relative path), ERROR_ACCESS_DENIED or
// ERROR_PATH_NOT_FOUND.
int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);
