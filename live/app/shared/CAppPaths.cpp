#include "CAppPaths.h"

#include <windows.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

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

// "<root>kestrin/", or "<root>kestrin-<uid>/" when the first is not this
// user's own (another user made it first); the subfolders are made private
// too. "" when neither is private: the client then has no temporary folders,
// and what needs them fails instead of writing where others can reach.
std::wstring ClientTempFolder(const std::wstring& root) {
    if (root.empty()) {
        return std::wstring();
    }
    const std::wstring candidates[] = {root + L"kestrin/",
                                       root + L"kestrin-" + std::to_wstring(geteuid()) + L"/"};
    for (const std::wstring& candidate : candidates) {
        bool mine = MakePrivateFolder(candidate);
        for (const wchar_t* sub : kClientTempFolders) {
            mine = mine && MakePrivateFolder(candidate + sub);
        }
        if (mine) {
            return candidate;
        }
    }
    Loglane::ErrorLog("CAppPaths: no private folder of the client under %s", UnicodeToUtf8(root).c_str());
    return std::wstring();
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
