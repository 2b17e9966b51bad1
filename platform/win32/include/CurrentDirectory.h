// The process's current folder in our Win32 subset. Paths may be written the
// Windows way: '\\' separates folders as '/' does, and a trailing separator
// is allowed ("C:\\k\\" style folders cut from a module path).
#pragma once

#include "KesWinDef.h"

// Errors: ERROR_INVALID_PARAMETER (null or empty), ERROR_PATH_NOT_FOUND,
// ERROR_DIRECTORY (not a folder), ERROR_ACCESS_DENIED,
// ERROR_FILENAME_EXCED_RANGE.
BOOL SetCurrentDirectoryW(LPCWSTR pathName);
// Characters written without the NUL; when the buffer is too small (or
// null), the size needed including the NUL, and the buffer is untouched.
// 0 on failure.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
