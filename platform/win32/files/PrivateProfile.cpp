#include "PrivateProfile.h"

#include <windows.h>

#include "KesNewFile.h"
#include "KesWideText.h"

#include <cwchar>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <filesystem>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace {

// One lock for every profile file: a read-modify-write of one thread must
// not interleave with another's.
std::mutex g_profileLock;

std::filesystem::path PathOf(LPCWSTR fileName) {
    return std::filesystem::path(KesWin32::WideToUtf8(fileName));
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The file as lines of bytes (without their line ends) and the line end it
// uses. Lines stay bytes so that a rewrite keeps every line it does not
// change byte for byte, even one that is not valid UTF-8.
struct ProfileFile {
    std::vector<std::string> lines;
    std::string newline = "\n";
};

// False when the path names something that cannot be read as a profile
// file: a folder (or any other non-regular file), or a file that cannot be
// opened or read. A missing file reads as empty. Nothing is opened before
// the type is known, so a FIFO never blocks the caller.
bool Load(const std::filesystem::path& path, ProfileFile& file) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    if (ec || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes;
    char chunk[8192];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        return false;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    if (bytes.find("\r\n") != std::string::npos) {
        file.newline = "\r\n";
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        file.lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// A line's meaning: a section header, a key with its value, or anything else
// (comments, blank and malformed lines), which is kept but never matched.
enum class LineKind { Other, Section, Key };

LineKind Classify(const std::string& raw, std::wstring& name, std::wstring& value) {
    std::wstring line = Trim(KesWin32::Utf8ToWide(raw));
    if (line.empty() || line[0] == L';') {
        return LineKind::Other;
    }
    if (line[0] == L'[') {
        size_t close = line.find(L']');
        if (close == std::wstring::npos) {
            return LineKind::Other;
        }
        name = Trim(line.substr(1, close - 1));
        return LineKind::Section;
    }
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) {
        return LineKind::Other;
    }
    name = Trim(line.substr(0, eq));
    if (name.empty()) {
        return LineKind::Other;
    }
    value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0]) {
        value = value.substr(1, value.size() - 2);
    }
    return LineKind::Key;
}

// Index of the header line of the first section of that name, or -1; `end`
// is the index after the section's last line.
long FindSection(const ProfileFile& file, const std::wstring& section, size_t& end) {
    long found = -1;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        std::wstring name, value;
        if (Classify(file.lines[i], name, value) != LineKind::Section) {
            continue;
        }
        if (found >= 0) {
            end = i;
            return found;
        }
        if (KesWin32::EqualNoCaseAnyLetter(name, section)) {
            found = static_cast<long>(i);
        }
    }
    end = file.lines.size();
    return found;
}

long FindKey(const ProfileFile& file, size_t begin, size_t end, const std::wstring& key,
             std::wstring* value) {
    for (size_t i = begin; i < end; ++i) {
        std::wstring name, v;
        if (Classify(file.lines[i], name, v) == LineKind::Key && KesWin32::EqualNoCaseAnyLetter(name, key)) {
            if (value != nullptr) {
                *value = v;
            }
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Copies a NUL-separated list (each name followed by NUL) plus the closing
// NUL; truncation keeps the double NUL at the end and answers nSize - 2.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR out, DWORD nSize) {
    std::wstring list;
    for (const auto& n : names) {
        list += n;
        list += L'\0';
    }
    if (list.size() + 1 <= nSize) {
        list.copy(out, list.size());
        out[list.size()] = L'\0';
        return static_cast<DWORD>(list.empty() ? 0 : list.size() - 1);
    }
    if (nSize < 2) {
        out[0] = L'\0';
        return 0;
    }
    list.copy(out, nSize - 2);
    out[nSize - 2] = L'\0';
    out[nSize - 1] = L'\0';
    return nSize - 2;
}

DWORD CopyText(const std::wstring& text, LPWSTR out, DWORD nSize) {
    size_t n = text.size() < nSize - 1 ? text.size() : nSize - 1;
    text.copy(out, n);
    out[n] = L'\0';
    return static_cast<DWORD>(n);
}

bool Save(const std::filesystem::path& path, const ProfileFile& file) {
    std::string bytes;
    for (const auto& line : file.lines) {
        bytes += line;
        bytes += file.newline;
    }
    // Write a new file beside the target and rename it over it: a crash or a
    // full disk leaves the old file, never half a new one. The new file's
    // name is unpredictable and made afresh (O_EXCL, O_NOFOLLOW, mode 0600),
    // so a name planted in the folder is never written through; the ones a
    // crashed save left are removed first. It stays open, and so locked,
    // until it has taken the target's name. The settings are the user's: they
    // are synced before the rename.
    const std::string target = path.string();
    KesFile::RemoveStaleNewFiles(target);
    std::string temp;
    int fd = KesFile::CreateNewFileBeside(target, 0600, temp);
    if (fd < 0) {
        return false;
    }
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    std::error_code ec;
    if (written) {
        std::filesystem::rename(temp, path, ec);
    }
    ::close(fd);
    if (!written || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool HasLineBreak(const std::wstring& s) {
    return s.find_first_of(L"\r\n") != std::wstring::npos;
}

// The default as a key read answers it: trailing blanks dropped, cut to the
// buffer. Allocates nothing, so that it can answer after a failure too.
DWORD CopyDefault(LPCWSTR lpDefault, LPWSTR out, DWORD nSize) {
    size_t length = lpDefault != nullptr ? wcslen(lpDefault) : 0;
    while (length > 0 && lpDefault[length - 1] == L' ') {
        --length;
    }
    size_t n = length < nSize - 1 ? length : nSize - 1;
    for (size_t i = 0; i < n; ++i) {
        out[i] = lpDefault[i];
    }
    out[n] = L'\0';
    return static_cast<DWORD>(n);
}

DWORD GetProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                       DWORD nSize, LPCWSTR lpFileName) {
    std::lock_guard<std::mutex> lock(g_profileLock);
    ProfileFile file;
    if (!Load(PathOf(lpFileName), file)) {
        // As on Windows: a profile that cannot be read has no sections or
        // keys, and a key read gives the default.
        if (lpAppName == nullptr || lpKeyName == nullptr) {
            return CopyList({}, lpReturnedString, nSize);
        }
        return CopyDefault(lpDefault, lpReturnedString, nSize);
    }

    if (lpAppName == nullptr) {
        std::vector<std::wstring> sections;
        for (const auto& line : file.lines) {
            std::wstring name, value;
            if (Classify(line, name, value) == LineKind::Section) {
                sections.push_back(name);
            }
        }
        return CopyList(sections, lpReturnedString, nSize);
    }

    size_t end = 0;
    long header = FindSection(file, Trim(lpAppName), end);
    if (lpKeyName == nullptr) {
        std::vector<std::wstring> keys;
        if (header >= 0) {
            for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
                std::wstring name, value;
                if (Classify(file.lines[i], name, value) == LineKind::Key) {
                    keys.push_back(name);
                }
            }
        }
        return CopyList(keys, lpReturnedString, nSize);
    }

    std::wstring value;
    if (header >= 0 && FindKey(file, static_cast<size_t>(header) + 1, end, Trim(lpKeyName), &value) >= 0) {
        return CopyText(value, lpReturnedString, nSize);
    }
    return CopyDefault(lpDefault, lpReturnedString, nSize);
}

BOOL WriteProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    std::wstring section = Trim(lpAppName);
    std::wstring key = lpKeyName != nullptr ? Trim(lpKeyName) : std::wstring();
    std::wstring value = lpString != nullptr ? std::wstring(lpString) : std::wstring();
    // A line break would end the line early and turn the rest into lines of
    // its own (a forged key or section); such names and values are refused.
    if (HasLineBreak(section) || section.find(L']') != std::wstring::npos || HasLineBreak(key) ||
        key.find(L'=') != std::wstring::npos || (lpKeyName != nullptr && key.empty()) ||
        HasLineBreak(value)) {
        return FALSE;
    }
    // A key line that starts like a section header or a comment would be
    // read back as one: "[Admin]=x" opens a forged section, ";k=x" is never
    // found again. Such keys are refused rather than reported as written.
    if (!key.empty() && (key[0] == L'[' || key[0] == L';')) {
        return FALSE;
    }

    std::lock_guard<std::mutex> lock(g_profileLock);
    std::filesystem::path path = PathOf(lpFileName);
    ProfileFile file;
    if (!Load(path, file)) {
        // Rewriting a profile that could not be read would lose what it
        // holds, and a folder cannot be replaced by a file.
        return FALSE;
    }
    size_t end = 0;
    long header = FindSection(file, section, end);

    if (lpKeyName == nullptr) {
        if (header < 0) {
            return TRUE;
        }
        file.lines.erase(file.lines.begin() + header, file.lines.begin() + static_cast<long>(end));
        return Save(path, file) ? TRUE : FALSE;
    }

    long keyLine = header >= 0 ? FindKey(file, static_cast<size_t>(header) + 1, end, key, nullptr) : -1;
    if (lpString == nullptr) {
        if (keyLine < 0) {
            return TRUE;
        }
        file.lines.erase(file.lines.begin() + keyLine);
        return Save(path, file) ? TRUE : FALSE;
    }

    std::string line = KesWin32::WideToUtf8(key + L"=" + value);
    if (keyLine >= 0) {
        // The key keeps the spelling it has in the file.
        std::wstring existing, oldValue;
        Classify(file.lines[static_cast<size_t>(keyLine)], existing, oldValue);
        file.lines[static_cast<size_t>(keyLine)] = KesWin32::WideToUtf8(existing + L"=" + value);
    } else if (header >= 0) {
        // After the section's last non-blank line, so that a blank line
        // before the next section stays where it is.
        size_t at = end;
        while (at > static_cast<size_t>(header) + 1 &&
               Trim(KesWin32::Utf8ToWide(file.lines[at - 1])).empty()) {
            --at;
        }
        file.lines.insert(file.lines.begin() + static_cast<long>(at), line);
    } else {
        if (!file.lines.empty() && !Trim(KesWin32::Utf8ToWide(file.lines.back())).empty()) {
            file.lines.push_back("");
        }
        file.lines.push_back(KesWin32::WideToUtf8(L"[" + section + L"]"));
        file.lines.push_back(line);
    }
    return Save(path, file) ? TRUE : FALSE;
}

}  // namespace

// The C-style functions answer as Windows does and never throw: a failure
// inside (no memory, a file system error) reads as the default or writes
// nothing.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    if (lpReturnedString == nullptr || nSize == 0) {
        return 0;
    }
    if (lpFileName == nullptr) {
        lpReturnedString[0] = L'\0';
        return 0;
    }
    try {
        return GetProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
    } catch (...) {
        if (lpAppName == nullptr || lpKeyName == nullptr) {
            lpReturnedString[0] = L'\0';
            return 0;
        }
        return CopyDefault(lpDefault, lpReturnedString, nSize);
    }
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    if (lpAppName == nullptr || lpKeyName == nullptr) {
        return static_cast<UINT>(nDefault);
    }
    wchar_t buffer[64];
    if (GetPrivateProfileStringW(lpAppName, lpKeyName, L"", buffer, 64, lpFileName) == 0) {
        return static_cast<UINT>(nDefault);
    }
    const wchar_t* p = buffer;
    bool negative = false;
    if (*p == L'-' || *p == L'+') {
        negative = *p == L'-';
        ++p;
    }
    uint32_t base = 10;
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
        base = 16;
        p += 2;
    }
    uint32_t result = 0;  // unsigned: a huge value wraps like Windows' instead of overflowing
    for (;; ++p) {
        uint32_t digit;
        if (*p >= L'0' && *p <= L'9') {
            digit = static_cast<uint32_t>(*p - L'0');
        } else if (base == 16 && *p >= L'a' && *p <= L'f') {
            digit = static_cast<uint32_t>(*p - L'a' + 10);
        } else if (base == 16 && *p >= L'A' && *p <= L'F') {
            digit = static_cast<uint32_t>(*p - L'A' + 10);
        } else {
            break;
        }
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    if (lpAppName == nullptr || lpFileName == nullptr || lpFileName[0] == L'\0') {
        return FALSE;
    }
    try {
        return WriteProfileString(lpAppName, lpKeyName, lpString, lpFileName);
    } catch (...) {
        return FALSE;
    }
}
