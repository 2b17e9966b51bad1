#include "CVsCodePluginHelper.h"

#include <vector>

#include "CAppPaths.h"
#include "FileApi.h"
#include "FileHelper.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "PluginProcesses.h"
#include "Registry.h"
#include "StringHelper.h"

namespace {

const DWORD kPathStep = 2048;
// Far longer than any Path value: a larger one is not read.
const DWORD kPathLimit = 64 * 1024;

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// The entry without its final "bin" folder ("...\Microsoft VS Code\bin"
// -> "...\Microsoft VS Code\"); other entries stay whole.
std::wstring WithoutFinalBin(std::wstring entry) {
    size_t end = entry.size();
    while (end > 0 && IsSeparator(entry[end - 1])) {
        --end;
    }
    if (end >= 4 && KesWin32::EqualNoCase(entry.substr(end - 3, 3), L"bin") && IsSeparator(entry[end - 4])) {
        return entry.substr(0, end - 3);
    }
    return entry;
}

}  // namespace

CVsCodePluginHelper::CVsCodePluginHelper() : PluginHeader(5, 1, 7, 1) {
    m_strExeName = L"code.exe";
    m_strTitle = L"Visual Studio Code";
    SetWatchOptions(1, 1000, 0);
}

CVsCodePluginHelper::~CVsCodePluginHelper() {
    StopThreads();
}

CVsCodePluginHelper& CVsCodePluginHelper::GetInstance() {
    static CVsCodePluginHelper helper;
    return helper;
}

std::wstring CVsCodePluginHelper::FindInstallFolder() {
    return CAppPaths::GetInstance().GetVsCodeDir();
}

void CVsCodePluginHelper::InitInstallFolder() {
    if (_ReadPathValue(HKEY_CURRENT_USER, L"Environment") && PathFileExistsW(GetExePath().c_str())) {
        return;
    }
    if (_ReadPathValue(HKEY_LOCAL_MACHINE,
                       L"System\\CurrentControlSet\\Control\\Session Manager\\Environment") &&
        PathFileExistsW(GetExePath().c_str())) {
        return;
    }
    std::wstring folder = FindInstallFolder();
    std::lock_guard<std::mutex> guard(m_lock);
    m_strInstallFolder = folder;
}

bool CVsCodePluginHelper::_ReadPathValue(HKEY root, const wchar_t* subKey) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strInstallFolder.clear();
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    // Room for a terminator after the data: the text ends where the data
    // read ends, whether it was stored with a terminator or not.
    std::vector<wchar_t> buffer;
    DWORD capacity = kPathStep;
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = ERROR_MORE_DATA;
    while (status == ERROR_MORE_DATA && capacity <= kPathLimit) {
        buffer.assign(capacity / sizeof(wchar_t) + 1, L'\0');
        size = capacity;
        status =
            RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
        capacity += kPathStep;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    buffer[std::min<size_t>(size / sizeof(wchar_t), buffer.size() - 1)] = L'\0';
    std::vector<std::wstring> parts;
    SplitString(buffer.data(), L";", parts);
    for (const std::wstring& part : parts) {
        size_t at = part.find(L"Microsoft VS Code");
        if (at == std::wstring::npos || at < 1) {
            continue;
        }
        std::wstring folder = WithoutFinalBin(part);
        AppendPathSlash(folder);
        std::lock_guard<std::mutex> guard(m_lock);
        m_strInstallFolder = folder;
        break;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_strInstallFolder.empty();
}

int CVsCodePluginHelper::LaunchProcess(int /*restart*/) {
    std::wstring exe = GetExePath();
    std::wstring commandLine = L"\"" + exe + L"\" --disable-gpu " + _HostInfo().args;
    return StartPluginProcess(exe, commandLine, GetInstallFolder(), 0) ? 1 : 0;
}

int CVsCodePluginHelper::IsProcessRunning() {
    return PluginProcesses::CountOurs(m_strExeName) > 0 ? 1 : 0;
}

const wchar_t* CVsCodePluginHelper::MakeInstallCmdLine(const wchar_t* installer) {
    std::wstring folder = FindInstallFolder();
    std::lock_guard<std::mutex> guard(m_lock);
    m_strInstallCmdLine =
        L"\"" + std::wstring(installer != nullptr ? installer : L"") + L"\" /silent /dir=\"" + folder + L"\"";
    return m_strInstallCmdLine.c_str();
}
