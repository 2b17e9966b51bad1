#include "CInstallHelper.h"

#include <windows.h>

#include "CPluginManagerEx.h"
#include "FileHelper.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "PluginInstallState.h"
#include "SApplication.h"

namespace KESTRIN {

namespace {

std::wstring Text(const wchar_t* name) {
    return SOUI::SApplication::ResolveText(name).c_str();
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\') {
        path.pop_back();
    }
    while (path.size() > 1 && path.back() == L'/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

CInstallHelper::CInstallHelper(PluginHeader* plugin, CPluginManagerEx* manager)
    : m_pPlugin(plugin), m_pManager(manager) {
    UpdateItemInfo();
}

CInstallHelper::~CInstallHelper() = default;

int CInstallHelper::GetPluginCode() {
    return m_pPlugin != nullptr ? m_pPlugin->GetPluginCode() : 0;
}

PluginHeader* CInstallHelper::GetPlugin() {
    return m_pPlugin;
}

void CInstallHelper::StartInstall() {
    m_running = 1;
    if (m_pManager == nullptr || m_pPlugin == nullptr) {
        return;
    }
    if (!m_pPlugin->IsInstalled() || m_pPlugin->NeedUpdate()) {
        m_pManager->QueueUpdate(GetPluginCode(), this);
    } else {
        m_pManager->QueueInstall(GetPluginCode(), this);
    }
}

void CInstallHelper::Cancel() {
    m_running = 0;
    SetStatusText(Text(L"@string/plginstall_install_canceling"));
}

bool CInstallHelper::IsReady() {
    return m_pPlugin != nullptr && m_pPlugin->IsInstalled() && !IsRunning();
}

bool CInstallHelper::BackUp() {
    if (m_pPlugin == nullptr || m_pPlugin->GetPackageType() != 2) {
        return true;
    }
    std::wstring folder = m_pPlugin->GetInstallFolder();
    if (!IsFolder(folder)) {
        return true;
    }
    m_pPlugin->ClosePlugin(1);
    std::wstring backup = WithoutTrailingSeparators(folder) + L"_backup";
    // A back-up left by an earlier run that ended before its clean-up would
    // block every later update.
    if (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DeleteDirectory(backup);
    }
    if (!MoveFileW(WithoutTrailingSeparators(folder).c_str(), backup.c_str())) {
        Loglane::ErrorLog("CInstallHelper::BackUp move failed, error %u", GetLastError());
        return false;
    }
    m_strBackUpFolder = backup;
    return true;
}

bool CInstallHelper::Recover() {
    if (m_strBackUpFolder.empty() || !IsFolder(m_strBackUpFolder) || m_pPlugin == nullptr) {
        return true;
    }
    std::wstring folder = WithoutTrailingSeparators(m_pPlugin->GetInstallFolder());
    DeleteDirectory(folder);
    return MoveFileW(m_strBackUpFolder.c_str(), folder.c_str()) != FALSE;
}

bool CInstallHelper::ClearBackUp() {
    if (!m_strBackUpFolder.empty()) {
        DeleteDirectory(m_strBackUpFolder);
    }
    return true;
}

void CInstallHelper::OnInstallState(IInstallHelper* /*helper*/, int state, const std::wstring& /*text*/) {
    switch (state) {
        case PLUGIN_INSTALL_ACCEPTED:
        case PLUGIN_INSTALL_SUCCEEDED:
            UpdateItemInfo();
            break;
        case PLUGIN_INSTALL_WAITING:
            SetStatusText(Text(L"@string/plginstall_install_wait"));
            break;
        case PLUGIN_INSTALL_FAILED:
            UpdateItemInfo();
            SetWarningText(Text(L"@string/plginstall_failed"));
            break;
        case PLUGIN_INSTALL_CANCELLED:
            UpdateItemInfo();
            SetWarningText(Text(L"@string/plginstall_canceled"));
            break;
        case PLUGIN_INSTALL_DOWNLOADING:
            UpdateItemInfo();
            SetStatusText(Text(L"@string/plginstall_downloading"));
            break;
        case PLUGIN_INSTALL_INSTALLING:
            SetStatusText(Text(L"@string/plginstall_installing"));
            break;
        default:
            break;
    }
}

void CInstallHelper::UpdateItemInfo() {
    SetCaption(m_pPlugin != nullptr ? m_pPlugin->GetDisplayName() : std::wstring());
    bool ready = IsReady();
    bool running = IsRunning();
    if (ready) {
        SetButton(Text(m_pPlugin->NeedUpdate() ? L"@string/plginstall_haveNewVersion"
                                               : L"@string/plginstall_installed"),
                  L"skin_plugins_btnInstalled", L"kes_btn_text_green16");
    } else {
        SetButton(running ? std::wstring() : Text(L"@string/plginstall_install_rightNow"),
                  L"skin_device_btn_ok_small", L"kes_btn_text_white16");
    }
    SetButtonEnabled(running ? 0 : 1);
    SetInstalledShown(ready ? 1 : 0);
    SetStatusText(std::wstring());
    SetWarningText(std::wstring());
    SetDownloadProgress(0, 0, 0, std::wstring());
}

void CInstallHelper::OnStartWithTotal(const std::wstring& /*path*/, unsigned long long totalBytes) {
    SetTotalBytes(static_cast<int64_t>(totalBytes));
}

void CInstallHelper::OnRatioInfo(unsigned long long /*inSize*/, unsigned long long outSize) {
    SetDoneBytes(static_cast<int64_t>(outSize));
}

void CInstallHelper::OnDone(const std::wstring& /*path*/) {
    SetDoneBytes(GetTotalBytes());
}

bool CInstallHelper::OnFileBegin(const std::wstring& /*destination*/, const std::wstring& /*itemPath*/) {
    return IsRunning();
}

bool CInstallHelper::OnFileEnd(const std::wstring& /*path*/, unsigned long long /*size*/) {
    return IsRunning();
}

}  // namespace KESTRIN
