#include "CAppPaths.h"

#include <windows.h>

#include <cstdlib>

#include "ShellFolders.h"
#include "StringHelper.h"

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

    m_strDownloadDir = under(m_strTempDir, L"kestrin/download/");
    CreateFolder(m_strDownloadDir);
    m_strImagesDir = under(m_strTempDir, L"kestrin/images/");
    CreateFolder(m_strImagesDir);
    m_strTryDir = under(m_strTempDir, L"kestrin/try/");
    CreateFolder(m_strTryDir);
    m_strIconDir = under(m_strTempDir, L"kestrin/icon/");
    CreateFolder(m_strIconDir);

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
