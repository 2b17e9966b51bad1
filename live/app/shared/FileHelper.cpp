#include "FileHelper.h"

#include <vector>

#include "Registry.h"
#include "ShellFolders.h"

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
const int64_t kFileTimeUnixEpoch = 116444736000000000LL;
const DWORD kPathReadStep = 2048;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Upper-case ASCII letters and exactly one trailing separator, so that
// "c:\tool", "C:\Tool\" and "C:\TOOL/" compare equal.
std::wstring NormalizeFolder(std::wstring folder) {
    for (wchar_t& c : folder) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    AppendPathSlash(folder);
    if (!folder.empty() && folder.back() == L'\\') {
        folder.back() = L'/';
    }
    return folder;
}

// The path without trailing separators, so that a link is looked at as
// itself ("link/" would be its target).
std::wstring WithoutTrailingSlash(std::wstring path) {
    while (path.size() > 1 && path.back() == L'/') {
        path.pop_back();
    }
    return path;
}

bool IsDotEntry(const wchar_t* name) {
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

}  // namespace

bool FileExists(const std::wstring& path) {
    return PathFileExistsW(path.c_str()) != FALSE;
}

std::wstring GetFileExtension(const std::wstring& path) {
    return std::wstring(PathFindExtensionW(path.c_str()));
}

int64_t FileTimeToUnixSeconds(const FILETIME& fileTime) {
    int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
    int64_t seconds = (ticks - kFileTimeUnixEpoch) / 10000000LL;
    return static_cast<int64_t>(static_cast<uint32_t>(seconds));
}

bool GetFileModifyTime(const std::wstring& path, int64_t& seconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    seconds = FileTimeToUnixSeconds(data.ftLastWriteTime);
    return true;
}

bool CreateDirectories(const std::wstring& path) {
    int result = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS;
}

bool MoveFileReplace(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void AppendPathSlash(std::wstring& path) {
    if (!path.empty() && !IsSeparator(path.back())) {
        path += L'/';
    }
}

bool DeleteDirectory(const std::wstring& path) {
    if (path.empty()) {
        return true;
    }
    std::wstring self = WithoutTrailingSlash(path);
    DWORD attributes = GetFileAttributesW(self.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link to a folder: the link goes, its target stays as it is.
        RemoveDirectoryW(self.c_str()) || DeleteFileW(self.c_str());
        return GetFileAttributesW(self.c_str()) == INVALID_FILE_ATTRIBUTES;
    }
    std::wstring folder = path;
    AppendPathSlash(folder);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        if (IsDotEntry(entry.cFileName)) {
            continue;
        }
        std::wstring child = folder + entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            RemoveDirectoryW(child.c_str()) || DeleteFileW(child.c_str());
        } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            DeleteDirectory(child);
        } else {
            DeleteFileW(child.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // Whatever could not be deleted keeps the folder: say so.
    return RemoveDirectoryW(self.c_str()) != FALSE;
}

bool PathListContains(const std::wstring& list, const std::wstring& folder) {
    std::wstring wanted = NormalizeFolder(folder);
    size_t start = 0;
    for (;;) {
        size_t end = list.find(L';', start);
        std::wstring piece = list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (NormalizeFolder(piece) == wanted) {
            return true;
        }
        if (end == std::wstring::npos) {
            return false;
        }
        start = end + 1;
    }
}

bool AddToSystemPath(const std::wstring& folder) {
    if (folder.empty()) {
        return false;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                      0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::vector<BYTE> buffer(kPathReadStep);
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size());
    LSTATUS status;
    while ((status = RegQueryValueExW(key, L"Path", nullptr, &type, buffer.data(), &size)) ==
           ERROR_MORE_DATA) {
        buffer.resize(buffer.size() + kPathReadStep);
        size = static_cast<DWORD>(buffer.size());
    }
    bool result = false;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::wstring value(reinterpret_cast<const wchar_t*>(buffer.data()),
                           std::min<size_t>(size, buffer.size()) / sizeof(wchar_t));
        value = value.substr(0, value.find(L'\0'));
        if (PathListContains(value, folder)) {
            result = true;
        } else {
            if (!value.empty() && value.back() != L';') {
                value += L';';
            }
            value += folder;
            // Written back with its own type and its terminating NUL, so an
            // expandable value keeps expanding.
            result =
                RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    return result;
}
