#include "CPluginGuideDlg.h"

CPluginGuideDlg::CPluginGuideDlg() : SOUI::SHostDialog(L"LAYOUT:XML_PLUGINS_GUIDE") {}

CPluginGuideDlg::~CPluginGuideDlg() = default;

void CPluginGuideDlg::OnBtnOk() {
    EndDialog(2);
}
