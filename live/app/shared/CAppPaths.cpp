#include "CAppPaths.h"

#include <windows.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "Loglane.h"
#include "ShellFolders.h"
#include "StringHelper.h"
#include "UserRuntimeFolder.h"

namespace {

const wchar_t kSeparator = L'/';

// The temporary folder variable is read into a buffer of this many
// characters; a longer value is not usable.
const size_t kEnvBufferChars = MAX_PATH;

std::wstring AsFolder(std::wstring path) {
    while (path.size() > 1 && path.back() == kSeparator) {
        path.pop_back();
    }
    if (path.empty()) {
        return path;
    }
    if (path.back() != kSeparator) {
        path += kSeparator;
    }
    return path;
}

void CreateFolder(const std::wstring& folder) {
    // An existing folder or one that cannot be created is not an error here:
    // whoever writes into it finds out.
    if (!folder.empty()) {
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
}

// The folders the client keeps under the temporary root, which may be shared
// by every user of the machine (/tmp): packages and installers are written
// there and then run or unpacked.
const wchar_t* const kClientTempFolders[] = {L"download/", L"images/", L"try/", L"icon/"};

// Makes (or takes) `folder` only when it is a real folder of this user that
// nobody else can open: another user who made it first could otherwise swap
// what the client writes there between its check and its use.
bool MakePrivateFolder(const std::wstring& folder) {
    std::string path = UnicodeToUtf8(folder);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return KesWin32::MakeUserPrivateFolder(path, "CAppPaths");
}

// Makes the client's subfolders inside `candidate` (a folder of this user
// only); true when the candidate and all of them are private.
bool MakeClientFolders(const std::wstring& candidate) {
    bool mine = MakePrivateFolder(candidate);
    for (const wchar_t* sub : kClientTempFolders) {
        mine = mine && MakePrivateFolder(candidate + sub);
    }
    return mine;
}

// The mkdtemp template's tail, and whether `name` is "<prefix>" followed by
// six letters or digits, as mkdtemp makes them.
const char kUniqueTail[] = "XXXXXX";

bool IsUniqueName(const std::string& name, const std::string& prefix) {
    const size_t tail = sizeof(kUniqueTail) - 1;
    if (name.size() != prefix.size() + tail || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!isalnum(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// This user's own folder of an unpredictable name under `root`
// ("kestrin-<uid>-XXXXXX/"), for when others took both fixed names. One made
// by an earlier run is taken again (the first by name that is a real folder
// of this user only; nobody else can make one), so that the image cache and
// the last installer are found by later runs and both programs agree;
// otherwise mkdtemp makes a new one (0700). "" when none can be had.
std::wstring UniqueClientFolder(const std::wstring& root) {
    const std::string rootPath = UnicodeToUtf8(root);
    const std::string prefix = "kestrin-" + std::to_string(geteuid()) + "-";
    std::vector<std::string> found;
    if (DIR* dir = opendir(rootPath.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            if (IsUniqueName(entry->d_name, prefix)) {
                found.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        struct stat info {};
        const std::string path = rootPath + name;
        // Looked at before anything is made in it: another user's folder of
        // such a name is skipped without a word.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
            (info.st_mode & 077) != 0) {
            continue;
        }
        std::wstring candidate = Utf8ToUnicode(path) + L"/";
        if (MakeClientFolders(candidate)) {
            return candidate;
        }
    }
    std::string pattern = rootPath + prefix + kUniqueTail;
    if (mkdtemp(&pattern[0]) == nullptr) {
        Loglane::ErrorLog("CAppPaths: cannot create a private folder under %s, errno %d", rootPath.c_str(),
                          errno);
        return std::wstring();
    }
    std::wstring candidate = Utf8ToUnicode(pattern) + L"/";
    return MakeClientFolders(candidate) ? candidate : std::wstring();
}

// "<root>kestrin/", or "<root>kestrin-<uid>/" when the first is not this
// user's own (another user made it first), or a folder of an unpredictable
// name when both are taken; the subfolders are made private too. "" only
// when not even that can be made: the client then has no temporary folders,
// and what needs them fails instead of writing where others can reach.
std::wstring ClientTempFolder(const std::wstring& root) {
    if (root.empty()) {
        return std::wstring();
    }
    const std::wstring candidates[] = {root + L"kestrin/",
                                       root + L"kestrin-" + std::to_wstring(geteuid()) + L"/"};
    for (const std::wstring& candidate : candidates) {
        if (MakeClientFolders(candidate)) {
            return candidate;
        }
    }
    std::wstring unique = UniqueClientFolder(root);
    if (unique.empty()) {
        Loglane::ErrorLog("CAppPaths: no private folder of the client under %s", UnicodeToUtf8(root).c_str());
    } else {
        Loglane::InfoLog("CAppPaths: the fixed folders are taken, using %s", UnicodeToUtf8(unique).c_str());
    }
    return unique;
}

std::wstring SpecialFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE)) {
        return std::wstring();
    }
    return buffer;
}

}  // namespace

CAppPaths& CAppPaths::GetInstance() {
    static CAppPaths* instance = new CAppPaths();
    return *instance;
}

CAppPaths::CAppPaths() {
    BuildPaths();
}

std::wstring CAppPaths::GetTempRoot() const {
    // This platform names the temporary folder in TMPDIR.
    const char* value = getenv("TMPDIR");
    if (value != nullptr && value[0] == '/') {
        std::wstring wide = Utf8ToUnicode(value);
        if (wide.size() < kEnvBufferChars) {
            return wide;
        }
    }
    std::wstring folder = SpecialFolder(CSIDL_PERSONAL);
    if (folder.empty()) {
        folder = SpecialFolder(CSIDL_APPDATA);
    }
    if (folder.empty()) {
        // Still a private folder of this user, never a shared fixed path.
        wchar_t buffer[MAX_PATH] = {0};
        DWORD length = GetTempPathW(MAX_PATH, buffer);
        if (length > 0 && length < MAX_PATH) {
            folder = buffer;
        }
    }
    return folder;
}

void CAppPaths::BuildPaths() {
    wchar_t module[4096] = {0};
    DWORD length = GetModuleFileNameW(nullptr, module, sizeof(module) / sizeof(module[0]));
    if (length > 0 && length < sizeof(module) / sizeof(module[0])) {
        PathRemoveFileSpecW(module);
        m_strExeDir = AsFolder(module);
    }

    m_strTempDir = AsFolder(GetTempRoot());
    CreateFolder(m_strTempDir);

    m_strAppDataDir = AsFolder(SpecialFolder(CSIDL_APPDATA));

    // Without a root, a path built on it would be relative to whatever the
    // current folder is; such paths stay empty instead.
    auto under = [](const std::wstring& root, const wchar_t* rest) {
        return root.empty() ? std::wstring() : root + rest;
    };

    // Made at once, each private to this user (0700, owner and mode checked).
    std::wstring clientTemp = ClientTempFolder(m_strTempDir);
    m_strDownloadDir = under(clientTemp, L"download/");
    m_strImagesDir = under(clientTemp, L"images/");
    m_strTryDir = under(clientTemp, L"try/");
    m_strIconDir = under(clientTemp, L"icon/");

    m_strPluginsDir = under(m_strExeDir, L"plugins/");
    CreateFolder(m_strPluginsDir);
    m_strPluginListFile = under(m_strPluginsDir, L"vplugins.dat");
    m_strCodeBlocksDir = under(m_strPluginsDir, L"codeblocks/");

    m_strVsCodeDir = under(m_strAppDataDir, L"Microsoft VS Code/");
    m_strDeviceCheckDir = under(m_strExeDir, L"DeviceCheck/");
    m_strOnlineRecordDir = under(m_strExeDir, L"onlineRecord/");
    CreateFolder(m_strOnlineRecordDir);
    m_strLoginFile = under(m_strExeDir, L"login.dat");
    m_strConfigFile = under(m_strExeDir, L"config.dat");
    std::wstring tempFolder = under(m_strExeDir, L"temp/");
    CreateFolder(tempFolder);
    m_strTempDataFile = under(tempFolder, L"temp.dat");
    m_strResourcesDir = under(m_strExeDir, L"Resources/");
    m_strLogsDir = under(m_strExeDir, L"Logs/");
}
