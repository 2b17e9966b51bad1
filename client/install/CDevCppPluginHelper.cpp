#include "CDevCppPluginHelper.h"

#include <windows.h>

#include <map>

#include "KesWideText.h"
#include "PluginRegistryFolder.h"
#include "ProcessHelper.h"

namespace {

const wchar_t kDevCppKey32[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dev-C++";
const wchar_t kDevCppKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dev-C++";
const wchar_t kPackageName[] = L"kestrin_plugin_7.exe";

// The program name (Windows name) of each running process.
std::map<DWORD, std::wstring> ProcessNames() {
    std::map<DWORD, std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return names;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        names[entry.th32ProcessID] = entry.szExeFile;
    }
    CloseHandle(snapshot);
    return names;
}

std::wstring ProcessNameOf(HWND window, const std::map<DWORD, std::wstring>& names) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    auto found = names.find(processId);
    return found != names.end() ? found->second : std::wstring();
}

struct WatchPass {
    CDevCppPluginHelper* helper;
    std::map<DWORD, std::wstring> names;
    std::atomic<int>* stage;
    std::atomic<int>* present;
};

}  // namespace

CDevCppPluginHelper::CDevCppPluginHelper() : PluginHeader(7, 1, 7, 4) {
    m_strExeName = L"devcpp.exe";
    m_strTitle = L"Dev-C++";
    SetWatchOptions(1, 1000, 0);
}

CDevCppPluginHelper::~CDevCppPluginHelper() {
    StopThreads();
}

CDevCppPluginHelper* CDevCppPluginHelper::GetInstance() {
    static CDevCppPluginHelper* instance = new CDevCppPluginHelper();
    return instance;
}

int CDevCppPluginHelper::IsProcessRunning() {
    return CountProcessesByName(m_strExeName) > 0 ? 1 : 0;
}

int CDevCppPluginHelper::IsPluginWindow(HWND window) {
    wchar_t className[256] = {0};
    GetClassNameW(window, className, 256);
    if (std::wstring(className) != L"TMainForm") {
        return 0;
    }
    return ProcessNameOf(window, ProcessNames()) == m_strExeName ? 1 : 0;
}

std::wstring CDevCppPluginHelper::FindInstallFolder() {
    return std::wstring();
}

void CDevCppPluginHelper::InitInstallFolder() {
    std::wstring folder;
    for (const wchar_t* key : {kDevCppKey32, kDevCppKey}) {
        if (ReadPluginFolderFromRegistry(key, L"DisplayIcon", L"devcpp", L"devcpp.exe", folder) &&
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

const wchar_t* CDevCppPluginHelper::MakeInstallCmdLine(const wchar_t* installer) {
    // Each install watches its own installer: a second install in the same
    // process must not count as finished at once.
    m_nInstallerStage = 0;
    m_nInstallerPresent = 1;
    std::wstring folder = GetInstallFolder();
    std::lock_guard<std::mutex> guard(m_cmdLineLock);
    m_strInstallerCmdLine =
        L"\"" + std::wstring(installer != nullptr ? installer : L"") + L"\" /silent /dir=\"" + folder + L"\"";
    return m_strInstallerCmdLine.c_str();
}

void CDevCppPluginHelper::WatchInstallerWindows() {
    WatchPass pass{this, ProcessNames(), &m_nInstallerStage, &m_nInstallerPresent};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* pass = reinterpret_cast<WatchPass*>(param);
            wchar_t title[260] = {0};
            GetWindowTextW(window, title, 260);
            std::wstring text = title;
            bool matched = false;
            if (text.find(L"unpacking data") != std::wstring::npos) {
                *pass->stage = 1;
                matched = true;
            } else if (text.find(L"Installer Language") != std::wstring::npos ||
                       text.find(L"Dev-C++ 5.11") != std::wstring::npos) {
                *pass->stage = 2;
                matched = true;
            }
            if (matched && KesWin32::EqualNoCase(ProcessNameOf(window, pass->names), kPackageName)) {
                *pass->present = 1;
                return FALSE;
            }
            if (pass->stage->load() == 2) {
                *pass->present = 0;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&pass));
}

int CDevCppPluginHelper::IsInstalled() {
    if (GetInstallFlag() != 0) {
        WatchInstallerWindows();
        return m_nInstallerPresent.load() == 0 ? 1 : 0;
    }
    return PluginHeader::IsInstalled();
}

int CDevCppPluginHelper::LaunchProcess(int /*restart*/) {
    std::wstring exe = GetExePath();
    std::wstring commandLine = L"\"" + exe + L"\" " + GetLaunchArgument();
    return StartPluginProcess(exe, commandLine, GetInstallFolder(), 0) ? 1 : 0;
}
