#include "ShellFolders.h"

#include <windows.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "KesWideText.h"

namespace {

std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

// An absolute XDG variable, else HOME + fallback; "" when neither is known.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    std::string home = HomeFolder();
    if (home.empty()) {
        return std::string();
    }
    return (std::filesystem::path(home) / fallback).string();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The machine's shared application data: every user's programs read it.
std::string CommonDataFolder() {
    const char* given = getenv("KES_COMMON_APPDATA");
    if (given != nullptr && given[0] == '/') {
        return given;
    }
    const char* dirs = getenv("XDG_DATA_DIRS");
    if (dirs != nullptr && dirs[0] == '/') {
        std::string first(dirs);
        return first.substr(0, first.find(':'));
    }
    return "/usr/local/share";
}

bool EnsureFolder(const std::string& path, bool privateFolder) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return true;
    }
    if (!std::filesystem::create_directories(path, ec) && !std::filesystem::is_directory(path, ec)) {
        return false;
    }
    if (privateFolder) {
        chmod(path.c_str(), 0700);
    }
    return true;
}

}  // namespace

BOOL SHGetSpecialFolderPathW(HWND /*owner*/, LPWSTR path, int csidl, BOOL create) {
    if (path == nullptr) {
        return FALSE;
    }
    path[0] = L'\0';
    std::string folder;
    switch (csidl & ~CSIDL_FLAG_CREATE) {
        case CSIDL_APPDATA:
            folder = XdgFolder("XDG_CONFIG_HOME", ".config");
            break;
        case CSIDL_LOCAL_APPDATA:
            folder = XdgFolder("XDG_DATA_HOME", ".local/share");
            break;
        case CSIDL_PERSONAL:
            folder = XdgFolder("XDG_DOCUMENTS_DIR", "Documents");
            break;
        case CSIDL_DESKTOPDIRECTORY:
            folder = XdgFolder("XDG_DESKTOP_DIR", "Desktop");
            break;
        case CSIDL_COMMON_APPDATA:
            folder = CommonDataFolder();
            break;
        default:
            return FALSE;
    }
    folder = StripTrailingSlashes(folder);
    std::wstring wide = KesWin32::Utf8ToWide(folder);
    if (folder.empty() || wide.size() >= MAX_PATH) {
        return FALSE;
    }
    if ((create || (csidl & CSIDL_FLAG_CREATE) != 0) && !EnsureFolder(folder, false)) {
        return FALSE;
    }
    wcscpy(path, wide.c_str());
    return TRUE;
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    std::string folder;
    const char* tmpdir = getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] == '/') {
        folder = tmpdir;
    } else {
        folder = XdgFolder("XDG_CACHE_HOME", ".cache");
        if (folder.empty()) {
            return 0;
        }
        folder = (std::filesystem::path(folder) / "kestrin" / "tmp").string();
        if (!EnsureFolder(folder, true)) {
            return 0;
        }
    }
    folder = StripTrailingSlashes(folder);
    if (folder != "/") {
        folder += '/';
    }
    std::wstring wide = KesWin32::Utf8ToWide(folder);
    if (buffer == nullptr || bufferLength <= wide.size()) {
        return static_cast<DWORD>(wide.size() + 1);
    }
    wcscpy(buffer, wide.c_str());
    return static_cast<DWORD>(wide.size());
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
    if (path == nullptr || path[0] == L'\0') {
        return FALSE;
    }
    size_t length = wcslen(path);
    if (length > 1 && path[length - 1] == L'/') {
        // "dir/" loses only its trailing separator.
        while (length > 1 && path[length - 1] == L'/') {
            path[--length] = L'\0';
        }
        return TRUE;
    }
    wchar_t* last = wcsrchr(path, L'/');
    if (last == nullptr) {
        path[0] = L'\0';
        return TRUE;
    }
    if (last == path) {
        if (path[1] == L'\0') {
            return FALSE;
        }
        path[1] = L'\0';
        return TRUE;
    }
    *last = L'\0';
    return TRUE;
}

int SHCreateDirectoryExW(HWND /*owner*/, LPCWSTR path, const SECURITY_ATTRIBUTES* /*security*/) {
    if (path == nullptr || path[0] != L'/') {
        return ERROR_BAD_PATHNAME;
    }
    std::string narrow = KesWin32::WideToUtf8(path);
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(narrow, ec);
    if (std::filesystem::is_directory(status)) {
        return ERROR_ALREADY_EXISTS;
    }
    if (std::filesystem::exists(status)) {
        return ERROR_FILE_EXISTS;
    }
    std::filesystem::create_directories(narrow, ec);
    if (!ec && std::filesystem::is_directory(narrow)) {
        return ERROR_SUCCESS;
    }
    if (ec == std::errc::permission_denied || ec == std::errc::read_only_file_system) {
        return ERROR_ACCESS_DENIED;
    }
    if (ec == std::errc::filename_too_long) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    return ERROR_PATH_NOT_FOUND;
}
