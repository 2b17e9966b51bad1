#include "CRobotPluginsHelper.h"

#include "PluginProcesses.h"
#include "ShellFolders.h"

CRobotPluginsHelper::CRobotPluginsHelper() : PluginHeader(3, 1, 0, 0) {
    m_strExeName = L"rIriz.exe";
}

CRobotPluginsHelper::~CRobotPluginsHelper() {
    StopThreads();
}

CRobotPluginsHelper& CRobotPluginsHelper::GetInstance() {
    static CRobotPluginsHelper helper;
    return helper;
}

std::wstring CRobotPluginsHelper::FindInstallFolder() {
    wchar_t folder[MAX_PATH] = {0};
    std::lock_guard<std::mutex> guard(m_lock);
    if (SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE)) {
        m_strInstallFolder = std::wstring(folder) + L"/rIriz/launcher/";
    }
    return m_strInstallFolder;
}

int CRobotPluginsHelper::IsProcessRunning() {
    return PluginProcesses::CountOurs(m_strExeName) > 0 ? 1 : 0;
}

int CRobotPluginsHelper::CheckPluginWnd() {
    return IsProcessRunning();
}

HWND CRobotPluginsHelper::FindPluginWnd() {
    return nullptr;
}

const wchar_t* CRobotPluginsHelper::MakeInstallCmdLine(const wchar_t* installer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strInstallCmdLine = L"\"" + std::wstring(installer != nullptr ? installer : L"") + L"\" /silent";
    return m_strInstallCmdLine.c_str();
}
