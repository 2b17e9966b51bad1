#include "CSystemSettingDlg.h"

#include "CConfigIni.h"
#include "CLoginLogic.h"
#include "Loglane.h"
#include "SControlCenter.h"

namespace {

std::shared_ptr<CConfigIni> SettingsConfig() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr && center->GetLoginLogic() != nullptr ? center->GetLoginLogic()->GetConfig()
                                                                   : nullptr;
}

}  // namespace

CSystemSettingDlg::CSystemSettingDlg() : SOUI::SHostDialog(L"LAYOUT:XML_SYSTEMSETTING") {}

CSystemSettingDlg::~CSystemSettingDlg() = default;

BOOL CSystemSettingDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    std::shared_ptr<CConfigIni> config = SettingsConfig();
    m_webgl = FindChildByName2<SOUI::SWindow>(L"chk_webgl");
    m_dpi = FindChildByName2<SOUI::SWindow>(L"chk_dpi");
    if (m_webgl != nullptr && config != nullptr) {
        m_webgl->SetCheck(config->GetWebglCompatible() ? TRUE : FALSE);
    }
    if (m_dpi != nullptr && config != nullptr) {
        m_dpi->SetCheck(config->GetLiveDpiFlag() ? TRUE : FALSE);
    }
    return 0;
}

bool CSystemSettingDlg::_ApplyWebgl() {
    std::shared_ptr<CConfigIni> config = SettingsConfig();
    if (m_webgl == nullptr || config == nullptr) {
        return false;
    }
    bool checked = m_webgl->IsChecked() != FALSE;
    if (checked == config->GetWebglCompatible()) {
        return false;
    }
    config->SetWebglCompatible(checked);
    return true;
}

bool CSystemSettingDlg::_ApplyDpi() {
    std::shared_ptr<CConfigIni> config = SettingsConfig();
    if (m_dpi == nullptr || config == nullptr) {
        return false;
    }
    bool checked = m_dpi->IsChecked() != FALSE;
    if (checked == config->GetLiveDpiFlag()) {
        return false;
    }
    config->SetLiveDpiFlag(checked);
    return true;
}

void CSystemSettingDlg::ApplySettings() {
    bool webgl = _ApplyWebgl();
    bool dpi = _ApplyDpi();
    if (webgl || dpi) {
        m_restart = 1;
    }
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetLoginLogic() != nullptr) {
        center->GetLoginLogic()->SaveConfig();
    }
    Loglane::InfoLog("CSystemSettingDlg::ApplySettings restart:%d", m_restart);
    EndDialog(1);
}
