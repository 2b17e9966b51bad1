// The registry of our Win32 subset: a small typed store (REG_SZ,
// REG_EXPAND_SZ, REG_DWORD and raw bytes) kept in one file of the user's
// configuration folder ($XDG_CONFIG_HOME or ~/.config, "kestrin/registry").
// The environment variable KES_REGISTRY_FILE names another file (tests).
//
// Every call reads the file afresh and every change rewrites it atomically
// (a new file renamed over the old one) under a lock file, so that programs
// of the same user see each other's values. Key paths and value names
// compare case-insensitively, as on Windows. Values hold the bytes that the
// caller gave; wide strings are in this platform's wchar_t.
#pragma once

#include "KesWinDef.h"
#include "KesWinBase.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Opens an existing key (subKey NULL or "" opens hKey itself again).
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
// Opens the key, creating it and its missing parents.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY hKey);

// Windows semantics: data NULL asks only for the size; a buffer too small
// gets ERROR_MORE_DATA and the needed size. A string value stored without its
// terminator (or with a cut last character) is handed out with one added, and
// its size counts it, so a caller that trusts the terminator stays in bounds.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD cbData);
// The key must have been opened with KEY_SET_VALUE. REG_DWORD takes 4 bytes.
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD cbData);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR valueName);

// Reads one value of a sub key; REG_EXPAND_SZ comes back expanded
// (%NAME% from the environment) and typed REG_SZ.
LSTATUS SHGetValueW(HKEY hKey, LPCWSTR subKey, LPCWSTR value, LPDWORD type, LPVOID data, LPDWORD cbData);

#ifdef __cplusplus
#include <string>

namespace KesWin32 {
// The file the registry lives in now.
std::string GetRegistryFilePath();
}  // namespace KesWin32
#endif
