// Stateless helpers over files and folders and the machine-wide search path,
// shared by both clients: the reward resource cache tests, dates, moves and
// creates its files; the plug-in installers delete installation folders and
// add a tool's folder to the search path. Paths are wide texts of this
// platform. Nothing here logs: callers report failures in their own words.
// Any thread may call them.
#pragma once

#include <windows.h>

#include "FileApi.h"

#include <cstdint>
#include <string>

// A file or a folder is there.
bool FileExists(const std::wstring& path);

// The extension of the last path component with its dot (".png"); empty
// when there is none.
std::wstring GetFileExtension(const std::wstring& path);

// The last-write time in Unix seconds. False, with `seconds` untouched, when
// the attributes cannot be read.
bool GetFileModifyTime(const std::wstring& path, int64_t& seconds);

// Whole seconds since 1 January 1970 UTC, kept to their low 32 bits (the
// form the cache has always stored and compared).
int64_t FileTimeToUnixSeconds(const FILETIME& fileTime);

// Creates the folder and its missing parents; true also when it was there.
bool CreateDirectories(const std::wstring& path);

// Moves a file onto `to`, replacing a file that is there.
bool MoveFileReplace(const std::wstring& from, const std::wstring& to);

// Appends the path separator to a non-empty path that does not end in one
// ('\\' or '/').
void AppendPathSlash(std::wstring& path);

// Deletes a folder with everything in it. A link inside (or the path itself
// being a link) is removed as a link: what it points to is never touched.
// True for an empty path and when the folder is gone; false when it cannot
// be listed (a missing folder) or anything is left.
bool DeleteDirectory(const std::wstring& path);

// Appends the folder to the machine-wide "Path" value (HKLM, key
// "System\CurrentControlSet\Control\Session Manager\Environment") unless
// it holds it already. The value keeps its type (REG_EXPAND_SZ stays expandable) and
// its terminating NUL. False when the key or value cannot be read or the
// write fails.
bool AddToSystemPath(const std::wstring& folder);

// Whether a ";"-separated folder list holds the folder, compared without
// regard to ASCII case and to a trailing separator.
bool PathListContains(const std::wstring& list, const std::wstring& folder);
