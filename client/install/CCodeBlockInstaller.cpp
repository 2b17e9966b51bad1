#include "CCodeBlockInstaller.h"

#include "FileHelper.h"
#include "Loglane.h"
#include "PluginHeader.h"

void CCodeBlockInstaller::OnInstallSuccess() {
    Loglane::InfoLog("CCodeBlockInstaller::_OnIstallSuccess");
    if (m_pPlugin == nullptr) {
        return;
    }
    std::wstring folder = m_pPlugin->GetInstallFolder();
    AppendPathSlash(folder);
    AddToSystemPath(folder + L"MinGW/bin");
    AddToSystemPath(folder + L"MinGW/mingw32/bin");
}
