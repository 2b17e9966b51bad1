#include "CCompilerPluginHelper.h"

#include <windows.h>

#include "KesWideText.h"
#include "PluginRegistryFolder.h"
#include "ProcessHelper.h"

namespace {

const wchar_t kKey32[] = L"SOFTWARE\\WOW6432Node\\kestrin\\KsCompiler";
const wchar_t kKey[] = L"SOFTWARE\\kestrin\\KsCompiler";

}  // namespace

CCompilerPluginHelper::CCompilerPluginHelper() : PluginHeader(6, 1, 7, 1) {
    m_strExeName = L"ksEditer.exe";
    m_strTitle = L"Velmora编程Python-IDE";
    SetWatchOptions(1, 1000, 0);
}

CCompilerPluginHelper::~CCompilerPluginHelper() {
    StopThreads();
}

CCompilerPluginHelper* CCompilerPluginHelper::GetInstance() {
    static CCompilerPluginHelper* instance = new CCompilerPluginHelper();
    return instance;
}

int CCompilerPluginHelper::IsProcessRunning() {
    return CountProcessesByName(m_strExeName) > 0 ? 1 : 0;
}

const wchar_t* CCompilerPluginHelper::MakeInstallCmdLine(const wchar_t* installer) {
    return installer;
}

std::wstring CCompilerPluginHelper::FindInstallFolder() {
    return std::wstring();
}

void CCompilerPluginHelper::InitInstallFolder() {
    std::wstring folder;
    for (const wchar_t* key : {kKey32, kKey}) {
        if (ReadPluginFolderFromRegistry(key, L"Path", L"ksEditer", L"ksEditer", folder) &&
            PathFileExistsW((folder + m_strExeName).c_str())) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_strInstallFolder = folder;
            return;
        }
    }
    std::wstring fallback = FindInstallFolder();
    std::lock_guard<std::mutex> guard(m_lock);
    m_strInstallFolder = fallback;
}

std::wstring CCompilerPluginHelper::BuildLaunchCommandLine() {
    std::wstring exe = GetExePath();
    std::wstring argument;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        argument = m_strLaunchArgument;
    }
    wchar_t longPath[MAX_PATH] = {0};
    DWORD length = argument.empty() ? 0 : GetLongPathNameW(argument.c_str(), longPath, MAX_PATH);
    std::wstring file = length > 0 && length < MAX_PATH ? std::wstring(longPath, length) : argument;
    if (!file.empty() && PathFileExistsW(file.c_str())) {
        return L"\"" + exe + L"\"  \"" + file + L"\"";
    }
    return exe;
}

int CCompilerPluginHelper::LaunchProcess(int /*restart*/) {
    std::wstring exe = GetExePath();
    std::wstring commandLine = BuildLaunchCommandLine();
    std::wstring folder = GetInstallFolder();
    OutputDebugStringW((L"CCompilerPluginHelper::LaunchProcess " + commandLine + L" in " + folder).c_str());
    return StartPluginProcess(exe, commandLine, folder, 0) ? 1 : 0;
}
