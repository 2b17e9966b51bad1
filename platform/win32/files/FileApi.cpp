// Files and folders of our Win32 subset over POSIX calls.
#include "FileApi.h"

#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "KesWideText.h"

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
const int64_t kEpochDifferenceSeconds = 11644473600LL;

std::string Narrow(LPCWSTR path) {
    return KesWin32::WideToUtf8(path);
}

bool IsEmpty(LPCWSTR path) {
    return path == nullptr || path[0] == L'\0';
}

// Works on the text alone: /a/b gives /a, /a gives /, and a bare name gives the current folder.
std::string ParentOf(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        return ".";
    }
    return cut == 0 ? "/" : path.substr(0, cut);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing entry is "file not found" when its folder exists, "path not
// found" when the folder itself is missing, as Windows tells them apart.
DWORD MissingError(const std::string& path) {
    return IsFolder(ParentOf(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Takes errno as a value, since the stat inside MissingError may overwrite it. `path` matters for
// ENOENT only. Codes not listed, EACCES and EPERM among them, become access denied.
DWORD ErrorOf(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            return MissingError(path);
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The entry that `path` names, itself (a link is not followed): its UTF-8
// path and status. False, with the last error set, when there is none.
bool LookUp(LPCWSTR path, std::string& narrow, struct stat& info) {
    if (IsEmpty(path)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    narrow = Narrow(path);
    if (lstat(narrow.c_str(), &info) != 0) {
        return Fail(ErrorOf(errno, narrow));
    }
    return true;
}

// Goes by the owner's write bit alone, not by what the caller may do: 0444 is read-only, 0644 is
// not. Folders and links never count.
bool IsReadOnly(const struct stat& info) {
    return !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

// Attributes of the entry itself; `link` is the lstat of the entry.
DWORD AttributesOf(const std::string& path, const struct stat& link) {
    DWORD attributes = 0;
    if (S_ISLNK(link.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        // A link to a folder carries both the reparse and the directory bit; a dangling link, or
        // one to a file, carries only the first.
        struct stat target {};
        if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
    } else if (S_ISDIR(link.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    if (IsReadOnly(link)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

// `info` must come from lstat, as AttributesOf expects; `path` serves only to look through a link.
// The creation time is st_ctim, the inode's last status change.
void FillTimesAndSize(const struct stat& info, DWORD& attributes, FILETIME& created, FILETIME& accessed,
                      FILETIME& written, DWORD& sizeHigh, DWORD& sizeLow, const std::string& path) {
    attributes = AttributesOf(path, info);
    created = KesWin32::UnixTimeToFileTime(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    accessed = KesWin32::UnixTimeToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
    written = KesWin32::UnixTimeToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    // Folders and links report size 0. Other sizes are split in two halves: 5 GiB, 0x140000000,
    // gives high 1 and low 0x40000000.
    uint64_t size = S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    sizeHigh = static_cast<DWORD>(size >> 32);
    sizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// Windows wildcards over one name, case-insensitive; "*.*" matches all.
bool MatchesPattern(const std::wstring& pattern, const std::wstring& name) {
    if (pattern == L"*" || pattern == L"*.*") {
        return true;
    }
    std::wstring p = KesWin32::ToLowerAscii(pattern);
    std::wstring n = KesWin32::ToLowerAscii(name);
    size_t pi = 0;
    size_t ni = 0;
    // One remembered star is enough: on a mismatch the last star takes one more character and
    // matching resumes behind it. For a*c and abcbc the star first takes b, c matches, the second
    // b fails, so the star grows to bcb and the last c ends both.
    size_t star = std::wstring::npos;
    size_t resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            star = pi++;
            resume = ni;
        } else if (star != std::wstring::npos) {
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over may match nothing, so abc fits abc*; any other character left over is a
    // mismatch.
    while (pi < p.size() && p[pi] == L'*') {
        ++pi;
    }
    return pi == p.size();
}

// A finished listing: FindFirstFileW fills `entries` once and FindNextFileW only moves `next` on,
// so later changes in the folder do not show. `next` is the index of the entry to hand out next.
struct FindState {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// Guards g_finds and the states in it. A handle is the address of a FindState, and being in the
// set is what makes it valid, so that is checked before the state is read.
std::mutex g_findLock;
std::set<FindState*> g_finds;

}  // namespace

namespace KesWin32 {

// FILETIME counts steps of 100 ns from 1601. Second 0 of 1970 gives 116444736000000000, split into
// high 0x019DB1DE and low 0xD53E8000. Nanoseconds are cut to whole steps: 250 gives 2.
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
    uint64_t ticks =
        static_cast<uint64_t>((seconds + kEpochDifferenceSeconds) * 10000000LL + nanoseconds / 100);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

}  // namespace KesWin32

// Follows links, unlike GetFileAttributesW: for a dangling link this gives FALSE while the
// attributes are still found.
BOOL PathFileExistsW(LPCWSTR path) {
    if (IsEmpty(path)) {
        return FALSE;
    }
    struct stat info {};
    return stat(Narrow(path).c_str(), &info) == 0 ? TRUE : FALSE;
}

LPWSTR PathFindExtensionW(LPCWSTR path) {
    if (path == nullptr) {
        return nullptr;
    }
    // A separator or a space clears the dot, so only a dot after the last of them counts: x.tar.gz
    // gives .gz, a.b/c gives the terminating null. The result points into `path` and is not a new
    // string.
    const wchar_t* dot = nullptr;
    const wchar_t* p = path;
    for (; *p != L'\0'; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L' ') {
            dot = nullptr;
        } else if (*p == L'.') {
            dot = p;
        }
    }
    return const_cast<LPWSTR>(dot != nullptr ? dot : p);
}

DWORD GetFileAttributesW(LPCWSTR path) {
    std::string narrow;
    struct stat info {};
    return LookUp(path, narrow, info) ? AttributesOf(narrow, info) : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (level != GetFileExInfoStandard || information == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::string narrow;
    struct stat info {};
    if (!LookUp(path, narrow, info)) {
        return FALSE;
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    FillTimesAndSize(info, data->dwFileAttributes, data->ftCreationTime, data->ftLastAccessTime,
                     data->ftLastWriteTime, data->nFileSizeHigh, data->nFileSizeLow, narrow);
    return TRUE;
}

// Tries a rename first and copies only when the file systems differ. An existing target is refused
// without MOVEFILE_REPLACE_EXISTING; with it, a folder on either side is still refused.
BOOL MoveFileExW(LPCWSTR existingFile, LPCWSTR newFile, DWORD flags) {
    if (IsEmpty(existingFile) || IsEmpty(newFile)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::string from = Narrow(existingFile);
    std::string to = Narrow(newFile);
    struct stat source {};
    if (lstat(from.c_str(), &source) != 0) {
        return Fail(ErrorOf(errno, from));
    }
    struct stat target {};
    if (lstat(to.c_str(), &target) == 0) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
            return Fail(ERROR_ALREADY_EXISTS);
        }
        if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        if (rename(from.c_str(), to.c_str()) == 0) {
            return TRUE;
        }
    } else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        // No replacing unless asked, even when the target appears meanwhile.
        return TRUE;
    }
    // Saved before further calls change it. The source was found above, so ENOENT is judged by the
    // target's path.
    int error = errno;
    if (error != EXDEV) {
        return Fail(error == ENOENT ? MissingError(to) : ErrorOf(error, to));
    }
    // Only regular files are copied; a folder, link or device stays where it is.
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || !S_ISREG(source.st_mode)) {
        return Fail(ERROR_NOT_SAME_DEVICE);
    }
    // Another file system: copy to a temporary name beside the target, then
    // rename, so the target is never seen half written.
    std::error_code ec;
    std::string temporary = to + ".kesmove";
    std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        unlink(temporary.c_str());
        return Fail(ERROR_ACCESS_DENIED);
    }
    // The target may have appeared during the copy, so the refusal to replace is enforced again by
    // RENAME_NOREPLACE and does not rest on the earlier lstat.
    int renamed = (flags & MOVEFILE_REPLACE_EXISTING) != 0
                      ? rename(temporary.c_str(), to.c_str())
                      : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        error = errno;
        unlink(temporary.c_str());
        return Fail(ErrorOf(error, to));
    }
    // Goes last, so the source stays until the target is complete under its own name.
    unlink(from.c_str());
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    std::string narrow;
    struct stat info {};
    if (!LookUp(path, narrow, info)) {
        return FALSE;
    }
    // unlink asks for write permission on the folder, not on the file, so the read-only rule of
    // Windows has to be enforced here. A link passes, and unlink removes the link itself.
    if (S_ISDIR(info.st_mode) || IsReadOnly(info)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (unlink(narrow.c_str()) != 0) {
        return Fail(ErrorOf(errno, narrow));
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    std::string narrow;
    struct stat info {};
    if (!LookUp(path, narrow, info)) {
        return FALSE;
    }
    if (S_ISLNK(info.st_mode)) {
        // A link to a folder goes as a link; what it points to stays.
        if (!IsFolder(narrow)) {
            return Fail(ERROR_DIRECTORY);
        }
        return unlink(narrow.c_str()) == 0 ? TRUE : Fail(ErrorOf(errno, narrow));
    }
    if (!S_ISDIR(info.st_mode)) {
        return Fail(ERROR_DIRECTORY);
    }
    return rmdir(narrow.c_str()) == 0 ? TRUE : Fail(ErrorOf(errno, narrow));
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    if (IsEmpty(path)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    std::string narrow = Narrow(path);
    // Makes the last folder of the path only, and the umask trims 0777. ENOENT here means that a
    // folder above is missing, hence path not found without asking MissingError.
    if (mkdir(narrow.c_str(), 0777) != 0) {
        int error = errno;
        return Fail(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(error, narrow));
    }
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW findData) {
    if (IsEmpty(pattern) || findData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring wide = pattern;
    size_t cut = wide.find_last_of(L"/\\");
    std::wstring folder = cut == std::wstring::npos ? L"." : (cut == 0 ? L"/" : wide.substr(0, cut));
    std::wstring namePattern = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string narrowFolder = KesWin32::WideToUtf8(folder);
    DIR* listing = opendir(narrowFolder.c_str());
    if (listing == nullptr) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_unique<FindState>();
    // Belongs to `listing` and is valid until closedir, so every fstatat has to come before that.
    int folderFd = dirfd(listing);
    while (dirent* entry = readdir(listing)) {
        std::wstring name = KesWin32::Utf8ToWide(entry->d_name);
        if (!MatchesPattern(namePattern, name)) {
            continue;
        }
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile
        }
        WIN32_FIND_DATAW data;
        memset(&data, 0, sizeof(data));
        FillTimesAndSize(info, data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime,
                         data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow,
                         narrowFolder + "/" + entry->d_name);
        KesWin32::CopyToBuffer(name, data.cFileName, MAX_PATH);
        find->entries.push_back(data);
    }
    closedir(listing);
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "." and ".." first, as Windows lists them; the rest in name order.
    std::stable_sort(
        find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
            auto rank = [](const WIN32_FIND_DATAW& d) {
                return wcscmp(d.cFileName, L".") == 0 ? 0 : wcscmp(d.cFileName, L"..") == 0 ? 1 : 2;
            };
            int ra = rank(a);
            int rb = rank(b);
            return ra != rb ? ra < rb : wcscmp(a.cFileName, b.cFileName) < 0;
        });
    *findData = find->entries[0];
    // Entry 0 goes out with this call, so FindNextFileW starts at 1. The release leaves the state
    // to its handle until FindClose deletes it.
    find->next = 1;
    FindState* raw = find.release();
    std::lock_guard<std::mutex> guard(g_findLock);
    g_finds.insert(raw);
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(raw);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
    // Held to the end, so that FindClose cannot delete the state while it is read.
    std::lock_guard<std::mutex> guard(g_findLock);
    auto* state = static_cast<FindState*>(find);
    if (g_finds.count(state) == 0 || findData == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (state->next >= state->entries.size()) {
        return Fail(ERROR_NO_MORE_FILES);
    }
    *findData = state->entries[state->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    std::lock_guard<std::mutex> guard(g_findLock);
    auto* state = static_cast<FindState*>(find);
    // A handle that is not in the set, INVALID_HANDLE_VALUE included, fails here before the
    // delete.
    if (g_finds.erase(state) == 0) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    delete state;
    return TRUE;
}
