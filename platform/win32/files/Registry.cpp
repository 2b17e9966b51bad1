#include "Registry.h"

#include <windows.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "KesWideText.h"
#include "Loglane.h"

namespace {

const char kHeader[] = "KES-REGISTRY 1";
const char* const kRootNames[] = {"HKCR", "HKCU", "HKLM", "HKU", "", "HKCC"};
const int kRootCount = 6;

struct RegValue {
    std::wstring name;
    DWORD type = REG_NONE;
    std::string bytes;
};

struct RegKeyData {
    std::wstring path;                        // as first written
    std::map<std::wstring, RegValue> values;  // by lower-case name
};

// (root index, lower-case path) -> key
typedef std::map<std::pair<int, std::wstring>, RegKeyData> RegStore;

struct KeyHandle {
    int root;
    std::wstring path;
    REGSAM access;
};

std::mutex g_registryLock;
std::set<KeyHandle*>& Handles() {
    static std::set<KeyHandle*>* handles = new std::set<KeyHandle*>();
    return *handles;
}

int PredefinedRoot(HKEY key) {
    uintptr_t value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value <= 0x80000005u && value != 0x80000004u) {
        return static_cast<int>(value - 0x80000000u);
    }
    return -1;
}

// Splits on '\\' and drops empty parts: "a\\b\\" and "a\\\\b" name "a\\b".
std::wstring NormalizePath(const std::wstring& path) {
    std::wstring result;
    std::wstring part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'\\') {
            if (!part.empty()) {
                if (!result.empty()) {
                    result += L'\\';
                }
                result += part;
                part.clear();
            }
        } else {
            part += path[i];
        }
    }
    return result;
}

std::wstring JoinPath(const std::wstring& base, const std::wstring& sub) {
    std::wstring normalized = NormalizePath(sub);
    if (base.empty()) {
        return normalized;
    }
    if (normalized.empty()) {
        return base;
    }
    return base + L"\\" + normalized;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) {
            return false;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool FromHex(const std::string& hex, std::string& out) {
    out.clear();
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]);
        int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == '\t') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

int RootFromName(const std::string& name) {
    for (int i = 0; i < kRootCount; ++i) {
        if (kRootNames[i][0] != '\0' && name == kRootNames[i]) {
            return i;
        }
    }
    return -1;
}

RegKeyData& EnsureKey(RegStore& store, int root, const std::wstring& path) {
    RegKeyData& key = store[std::make_pair(root, KesWin32::ToLowerAscii(path))];
    if (key.path.empty()) {
        key.path = path;
    }
    return key;
}

// Reads the whole store; a missing file is an empty store. Lines that do not
// parse are skipped with one log line for the file.
RegStore LoadStore(const std::string& file) {
    RegStore store;
    FILE* in = fopen(file.c_str(), "rb");
    if (in == nullptr) {
        return store;
    }
    std::string content;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), in)) > 0) {
        content.append(buffer, got);
    }
    fclose(in);
    std::istringstream lines(content);
    std::string line;
    int bad = 0;
    bool first = true;
    while (std::getline(lines, line)) {
        if (first) {
            first = false;
            if (line == kHeader) {
                continue;
            }
        }
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields = SplitTabs(line);
        std::string path;
        int root = fields.size() >= 3 ? RootFromName(fields[1]) : -1;
        if (root < 0 || !Unescape(fields[2], path)) {
            ++bad;
            continue;
        }
        std::wstring widePath = NormalizePath(KesWin32::Utf8ToWide(path));
        if (fields[0] == "K" && fields.size() == 3) {
            EnsureKey(store, root, widePath);
            continue;
        }
        std::string name;
        RegValue value;
        char* end = nullptr;
        if (fields[0] != "V" || fields.size() != 6 || !Unescape(fields[3], name) ||
            !FromHex(fields[5], value.bytes)) {
            ++bad;
            continue;
        }
        unsigned long type = strtoul(fields[4].c_str(), &end, 10);
        if (fields[4].empty() || end == nullptr || *end != '\0' || type > 0xFFFFFFFFul) {
            ++bad;
            continue;
        }
        value.type = static_cast<DWORD>(type);
        value.name = KesWin32::Utf8ToWide(name);
        EnsureKey(store, root, widePath).values[KesWin32::ToLowerAscii(value.name)] = value;
    }
    // Every call reads the file again: report damaged content once, not on
    // every read of it.
    static size_t s_lastReported = 0;
    size_t signature = std::hash<std::string>()(file + '\n' + content);
    if (bad > 0 && signature != s_lastReported) {
        s_lastReported = signature;
        Loglane::ErrorLog("Registry: skipped %d malformed line(s) in %s", bad, file.c_str());
    }
    return store;
}

bool SaveStore(const std::string& file, const RegStore& store) {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& entry : store) {
        const std::string root = kRootNames[entry.first.first];
        const std::string path = Escape(KesWin32::WideToUtf8(entry.second.path));
        text += "K\t" + root + "\t" + path + "\n";
        for (const auto& valueEntry : entry.second.values) {
            const RegValue& value = valueEntry.second;
            text += "V\t" + root + "\t" + path + "\t" + Escape(KesWin32::WideToUtf8(value.name)) + "\t" +
                    std::to_string(value.type) + "\t" + ToHex(value.bytes) + "\n";
        }
    }
    std::string temp = file + ".tmp." + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool ok = fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Holds the process lock and the lock file of the store for one call.
class StoreLock {
public:
    StoreLock() : m_guard(g_registryLock), m_file(KesWin32::GetRegistryFilePath()) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(m_file).parent_path();
        if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
            std::filesystem::create_directories(parent, ec);
            std::filesystem::permissions(parent, std::filesystem::perms::owner_all, ec);
        }
        m_fd = open((m_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    const std::string& File() const { return m_file; }

private:
    std::lock_guard<std::mutex> m_guard;
    std::string m_file;
    int m_fd = -1;
};

bool KeyExists(const RegStore& store, int root, const std::wstring& path) {
    if (path.empty()) {
        return true;
    }
    std::wstring lower = KesWin32::ToLowerAscii(path);
    auto it = store.lower_bound(std::make_pair(root, lower));
    if (it == store.end() || it->first.first != root) {
        return false;
    }
    const std::wstring& found = it->first.second;
    return found == lower || (found.size() > lower.size() && found.compare(0, lower.size(), lower) == 0 &&
                              found[lower.size()] == L'\\');
}

// Resolves an open key (predefined or ours) to its root, path and access.
bool Resolve(HKEY key, KeyHandle& out) {
    int predefined = PredefinedRoot(key);
    if (predefined >= 0) {
        out = KeyHandle{predefined, std::wstring(), KEY_ALL_ACCESS};
        return true;
    }
    KeyHandle* handle = reinterpret_cast<KeyHandle*>(key);
    if (Handles().count(handle) == 0) {
        return false;
    }
    out = *handle;
    return true;
}

// As Resolve, for a change of the key's values: the key must have been
// opened with KEY_SET_VALUE.
LSTATUS ResolveForChange(HKEY key, KeyHandle& out) {
    if (!Resolve(key, out)) {
        return ERROR_INVALID_HANDLE;
    }
    return (out.access & KEY_SET_VALUE) == 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// A name or sub-key argument as text; null is the empty text.
std::wstring TextOf(LPCWSTR text) {
    return text == nullptr ? std::wstring() : std::wstring(text);
}

HKEY NewHandle(int root, const std::wstring& path, REGSAM access) {
    KeyHandle* handle = new KeyHandle{root, path, access};
    Handles().insert(handle);
    return reinterpret_cast<HKEY>(handle);
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The bytes handed out for a stored value: strings always end with a NUL
// character, whatever the writer gave.
std::string OutputBytes(const RegValue& value) {
    if (!IsStringType(value.type)) {
        return value.bytes;
    }
    std::string bytes = value.bytes.substr(0, value.bytes.size() - value.bytes.size() % sizeof(WCHAR));
    bool terminated = false;
    if (bytes.size() >= sizeof(WCHAR)) {
        WCHAR last;
        memcpy(&last, bytes.data() + bytes.size() - sizeof(WCHAR), sizeof(WCHAR));
        terminated = last == 0;
    }
    if (!terminated) {
        bytes.append(sizeof(WCHAR), '\0');
    }
    return bytes;
}

LSTATUS CopyOut(const std::string& bytes, LPBYTE data, LPDWORD cbData) {
    if (cbData == nullptr) {
        return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    }
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (data == nullptr) {
        *cbData = needed;
        return ERROR_SUCCESS;
    }
    if (*cbData < needed) {
        *cbData = needed;
        return ERROR_MORE_DATA;
    }
    if (needed > 0) {
        memcpy(data, bytes.data(), needed);
    }
    *cbData = needed;
    return ERROR_SUCCESS;
}

// Looks a value up; returns ERROR_SUCCESS and fills `value`.
LSTATUS FindValue(HKEY hKey, LPCWSTR subKey, LPCWSTR valueName, RegValue& value) {
    StoreLock lock;
    KeyHandle open;
    if (!Resolve(hKey, open)) {
        return ERROR_INVALID_HANDLE;
    }
    std::wstring path = JoinPath(open.path, TextOf(subKey));
    RegStore store = LoadStore(lock.File());
    if (!KeyExists(store, open.root, path)) {
        return ERROR_FILE_NOT_FOUND;
    }
    auto key = store.find(std::make_pair(open.root, KesWin32::ToLowerAscii(path)));
    if (key == store.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    auto found = key->second.values.find(KesWin32::ToLowerAscii(TextOf(valueName)));
    if (found == key->second.values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    value = found->second;
    return ERROR_SUCCESS;
}

// FindValue for a call that copies the value out: a buffer must come with
// its size.
LSTATUS FindValueToCopy(HKEY hKey, LPCWSTR subKey, LPCWSTR valueName, const void* data, LPDWORD cbData,
                        RegValue& value) {
    if (data != nullptr && cbData == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return FindValue(hKey, subKey, valueName, value);
}

// Hands out a value's type and bytes (as CopyOut does the bytes).
LSTATUS HandOut(DWORD valueType, const std::string& bytes, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    if (type != nullptr) {
        *type = valueType;
    }
    return CopyOut(bytes, data, cbData);
}

std::wstring ExpandEnvironment(const std::wstring& text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text[i] == L'%' ? text.find(L'%', i + 1) : std::wstring::npos;
        if (end == std::wstring::npos || end == i + 1) {
            out += text[i++];
            continue;
        }
        std::string name = KesWin32::WideToUtf8(text.substr(i + 1, end - i - 1));
        const char* value = getenv(name.c_str());
        if (value != nullptr) {
            out += KesWin32::Utf8ToWide(value);
            i = end + 1;
        } else {
            out += text.substr(i, end - i);
            i = end;
        }
    }
    return out;
}

LSTATUS OpenOrCreate(HKEY hKey, LPCWSTR subKey, REGSAM samDesired, PHKEY result, bool create,
                     LPDWORD disposition) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    StoreLock lock;
    KeyHandle open;
    if (!Resolve(hKey, open)) {
        return ERROR_INVALID_HANDLE;
    }
    int root = open.root;
    std::wstring path = JoinPath(open.path, TextOf(subKey));
    RegStore store = LoadStore(lock.File());
    bool exists = KeyExists(store, root, path);
    if (!exists && !create) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!exists) {
        EnsureKey(store, root, path);
        if (!SaveStore(lock.File(), store)) {
            Loglane::ErrorLog("Registry: cannot write %s", lock.File().c_str());
            return ERROR_CANTWRITE;
        }
    }
    if (disposition != nullptr) {
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = NewHandle(root, path, samDesired);
    return ERROR_SUCCESS;
}

}  // namespace

namespace KesWin32 {

std::string GetRegistryFilePath() {
    const char* overridden = getenv("KES_REGISTRY_FILE");
    if (overridden != nullptr && overridden[0] != '\0') {
        return overridden;
    }
    const char* config = getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = getenv("HOME");
        folder = std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".config";
    }
    return (folder / "kestrin" / "registry").string();
}

}  // namespace KesWin32

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD /*options*/, REGSAM samDesired, PHKEY result) {
    return OpenOrCreate(hKey, subKey, samDesired, result, false, nullptr);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/, DWORD /*options*/,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES /*security*/, PHKEY result,
                        LPDWORD disposition) {
    return OpenOrCreate(hKey, subKey, samDesired, result, true, disposition);
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (PredefinedRoot(hKey) >= 0) {
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(g_registryLock);
    KeyHandle* handle = reinterpret_cast<KeyHandle*>(hKey);
    if (Handles().erase(handle) == 0) {
        return ERROR_INVALID_HANDLE;
    }
    delete handle;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                         LPDWORD cbData) {
    RegValue value;
    LSTATUS status = FindValueToCopy(hKey, nullptr, valueName, data, cbData, value);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return HandOut(value.type, OutputBytes(value), type, data, cbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD cbData) {
    if (data == nullptr && cbData != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (type == REG_DWORD && cbData != sizeof(DWORD)) {
        return ERROR_INVALID_PARAMETER;
    }
    StoreLock lock;
    KeyHandle open;
    LSTATUS status = ResolveForChange(hKey, open);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    RegStore store = LoadStore(lock.File());
    RegValue value;
    value.name = TextOf(valueName);
    value.type = type;
    if (cbData > 0) {
        value.bytes.assign(reinterpret_cast<const char*>(data), cbData);
    }
    EnsureKey(store, open.root, open.path).values[KesWin32::ToLowerAscii(value.name)] = value;
    if (!SaveStore(lock.File(), store)) {
        Loglane::ErrorLog("Registry: cannot write %s", lock.File().c_str());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR valueName) {
    StoreLock lock;
    KeyHandle open;
    LSTATUS status = ResolveForChange(hKey, open);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    RegStore store = LoadStore(lock.File());
    auto key = store.find(std::make_pair(open.root, KesWin32::ToLowerAscii(open.path)));
    if (key == store.end() || key->second.values.erase(KesWin32::ToLowerAscii(TextOf(valueName))) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    return SaveStore(lock.File(), store) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS SHGetValueW(HKEY hKey, LPCWSTR subKey, LPCWSTR value, LPDWORD type, LPVOID data, LPDWORD cbData) {
    RegValue found;
    LSTATUS status = FindValueToCopy(hKey, subKey, value, data, cbData, found);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::string bytes = OutputBytes(found);
    DWORD outType = found.type;
    if (found.type == REG_EXPAND_SZ) {
        std::wstring text(bytes.size() / sizeof(WCHAR), L'\0');
        memcpy(&text[0], bytes.data(), text.size() * sizeof(WCHAR));
        text = ExpandEnvironment(text.c_str());
        bytes.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(WCHAR));
        outType = REG_SZ;
    }
    return HandOut(outType, bytes, type, static_cast<LPBYTE>(data), cbData);
}
