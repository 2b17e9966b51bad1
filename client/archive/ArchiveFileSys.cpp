#include "ArchiveFileSys.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "KesClock.h"
#include "KesWideText.h"
#include "Loglane.h"

namespace SevenZip {
namespace intl {

namespace {

const size_t kMaxRemovablePath = 260;
const int kRenameTries = 3;
const uint64_t kRenamePauseMs = 50;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) {
        return name;
    }
    if (IsSeparator(folder.back())) {
        return folder + name;
    }
    return folder + L"/" + name;
}

std::wstring GetParentFolder(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

bool PathExists(const std::wstring& path) {
    // One look at the name itself, a link not followed (what the system's
    // attribute query does, without its second look that only tells a
    // missing file from a missing folder).
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(KesWin32::WideToUtf8(path), ec));
}

bool CreateFolders(const std::wstring& path) {
    int result = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS;
}

bool RemovePath(const std::wstring& path) {
    if (path.empty() || path.size() > kMaxRemovablePath) {
        return false;
    }
    if (!PathExists(path)) {
        return true;
    }
    std::vector<wchar_t> from(path.begin(), path.end());
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;
    return SHFileOperationW(&operation) == 0;
}

bool RenameFile(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool RenameFileRetry(const std::wstring& from, const std::wstring& to) {
    for (int attempt = 1;; ++attempt) {
        if (RenameFile(from, to)) {
            return true;
        }
        if (attempt == kRenameTries) {
            return false;
        }
        // Another program (a scanner, an indexer) may hold the file a moment.
        DWORD error = GetLastError();
        KesClock::SleepMs(kRenamePauseMs);
        SetLastError(error);
    }
}

std::tm LocalTimeNow() {
    using namespace std::chrono;
    static const system_clock::time_point wallAtStart = system_clock::now();
    static const uint64_t clockAtStart = KesClock::NowMs();
    system_clock::time_point now = wallAtStart + milliseconds(KesClock::NowMs() - clockAtStart);
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::wstring MakeUniqueName(const std::wstring& path) {
    size_t lastSeparator = path.find_last_of(L"\\/");
    size_t nameStart = lastSeparator == std::wstring::npos ? 0 : lastSeparator + 1;
    size_t dot = path.find(L'.', nameStart);
    std::wstring stem = dot == std::wstring::npos ? path : path.substr(0, dot);
    std::wstring extension = dot == std::wstring::npos ? std::wstring() : path.substr(dot);
    std::wstring name = path;
    while (PathExists(name)) {
        std::tm local = LocalTimeNow();
        wchar_t stamp[32];
        wcsftime(stamp, sizeof(stamp) / sizeof(stamp[0]), L"%Y%d%m-%H%M%S", &local);
        name = stem + L"~" + stamp + extension;
        if (PathExists(name)) {
            // Taken within this second: wait for the next one.
            KesClock::SleepMs(20);
        }
    }
    return name;
}

bool IsSafeItemPath(const std::wstring& itemPath) {
    if (itemPath.empty() || IsSeparator(itemPath[0])) {
        return false;
    }
    // "C:x" and "C:\x" both name a drive.
    if (itemPath.size() >= 2 && itemPath[1] == L':') {
        return false;
    }
    size_t start = 0;
    bool anyPart = false;
    while (start <= itemPath.size()) {
        size_t end = itemPath.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) {
            end = itemPath.size();
        }
        std::wstring part = itemPath.substr(start, end - start);
        if (part == L"..") {
            return false;
        }
        if (part.find(L':') != std::wstring::npos) {
            return false;  // a drive or a stream name further in
        }
        if (!part.empty() && part != L".") {
            anyPart = true;
        }
        start = end + 1;
    }
    return anyPart;
}

std::wstring ToPlatformSeparators(const std::wstring& itemPath) {
    std::wstring path = itemPath;
    for (wchar_t& c : path) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    return path;
}

std::string ResolveFolder(const std::wstring& folder) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(KesWin32::WideToUtf8(folder), ec);
    return ec ? std::string() : root.string();
}

bool IsStrictlyInside(const std::wstring& folder, const std::wstring& path) {
    std::string root = ResolveFolder(folder);
    return !root.empty() && IsStrictlyInsideResolved(root, path);
}

bool IsStrictlyInsideResolved(const std::string& resolvedFolder, const std::wstring& path) {
    return IsStrictlyInsideResolvedParent(resolvedFolder, ResolveParent(ParentOf(path)), path);
}

std::string ParentOf(const std::wstring& path) {
    return std::filesystem::path(KesWin32::WideToUtf8(path)).parent_path().string();
}

std::string ResolveParent(const std::string& parent) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(parent, ec);
    return ec ? std::string() : resolved.string();
}

bool IsStrictlyInsideResolvedParent(const std::string& resolvedFolder, const std::string& resolvedParent,
                                    const std::wstring& path) {
    namespace fs = std::filesystem;
    if (resolvedFolder.empty() || resolvedParent.empty()) {
        return false;
    }
    fs::path root(resolvedFolder);
    // The last part itself is not followed (a link there is replaced, never
    // written through); its folder is resolved.
    fs::path name = fs::path(KesWin32::WideToUtf8(path)).filename();
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    fs::path resolved = fs::path(resolvedParent) / name;
    auto rootEnd = root.end();
    if (!root.empty() && root.filename().empty()) {
        --rootEnd;  // a trailing separator
    }
    auto it = resolved.begin();
    for (auto r = root.begin(); r != rootEnd; ++r, ++it) {
        if (it == resolved.end() || *it != *r) {
            return false;
        }
    }
    return it != resolved.end();
}

bool IsUsableTarget(const std::wstring& folder) {
    return !folder.empty() &&
           std::filesystem::path(KesWin32::WideToUtf8(ToPlatformSeparators(folder))).is_absolute();
}

bool IsRealFolder(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(KesWin32::WideToUtf8(path), ec));
}

std::wstring NormalPath(const std::wstring& path) {
    std::string normal =
        std::filesystem::path(KesWin32::WideToUtf8(ToPlatformSeparators(path))).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return KesWin32::Utf8ToWide(normal);
}

void WriteConsoleText(const std::wstring& text) {
    // The program has no console: its standard output, a pipe or nothing,
    // kept these lines in its buffer until the program ended. The log has
    // them at once, in order with the install's other lines.
    std::string line = KesWin32::WideToUtf8(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    Loglane::InfoLog("%s", line.c_str());
}

}  // namespace intl
}  // namespace SevenZip
