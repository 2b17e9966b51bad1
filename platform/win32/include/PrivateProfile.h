// Private-profile (INI) files as the Windows functions read and write them:
// sections and keys match without regard to case, keys and values are
// trimmed of blanks, a value in matching quotes loses them, a missing file
// reads as empty, and writing creates the file, the section and the key.
// Files are UTF-8 on this platform (a UTF-8 byte-order mark is skipped).
#pragma once

#include "KesWinDef.h"

// The key's value as an unsigned number (decimal, or hexadecimal after
// "0x"; a leading "-" negates), `nDefault` when the key is missing or empty,
// 0 when the value does not start with a number.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Copies the key's value, or `lpDefault` (trailing blanks removed; "" when
// null) when the key is missing, into the buffer of `nSize` characters,
// truncated to nSize - 1 characters and NUL-terminated; returns the number
// of characters copied without the NUL. A null key lists the section's keys,
// a null section the file's sections, as NUL-separated texts ending with an
// extra NUL (nSize - 2 when truncated).
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

// Sets the key to the value, creating the file, section and key as needed.
// A null value removes the key, a null key removes the section. The file is
// replaced as a whole, so a reader never sees half a file. FALSE when the
// section or file name is missing, the file cannot be written, or a name or
// value would not read back as itself (line breaks, "=" or a leading "[" or
// ";" in a key, "]" in a section name).
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
