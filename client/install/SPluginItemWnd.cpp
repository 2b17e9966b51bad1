#include "SPluginItemWnd.h"

#include "CPluginItemData.h"
#include "IInstallHelper.h"
#include "SApplication.h"
#include "SEventSet.h"
#include "SEvents.h"
#include "SProgress.h"

namespace KESTRIN {

SPluginItemWnd::SPluginItemWnd() = default;

SPluginItemWnd::~SPluginItemWnd() = default;

int SPluginItemWnd::OnCreate(LPVOID) {
    CreateChildren(L"<include src=\"LAYOUT:PAGE_PLUGINVIEWITEM\" />");
    m_pProgress = FindChildByName(L"dwnprogress");
    m_pCaption = FindChildByName(L"captionText");
    m_pTextWarm = FindChildByName(L"textWarm");
    m_pTextInstalling = FindChildByName(L"textInstalling");
    m_pWarmingWnd = FindChildByName(L"warmingWnd");
    m_pInstallWnd = FindChildByName(L"installWnd");
    m_pImgInstalled = FindChildByName(L"imgInstalled");
    m_pBtnInstall = FindChildByName(L"btn_install");
    if (m_pBtnInstall != nullptr) {
        m_pBtnInstall->subscribeEvent(SOUI::EVT_CMD, SOUI::Subscriber(&SPluginItemWnd::OnInstallClick, this));
        m_pBtnInstall->subscribeEvent(SOUI::EVT_MOUSE_HOVER,
                                      SOUI::Subscriber(&SPluginItemWnd::OnInstallHover, this));
        m_pBtnInstall->subscribeEvent(SOUI::EVT_MOUSE_LEAVE,
                                      SOUI::Subscriber(&SPluginItemWnd::OnInstallLeave, this));
    }
    if (auto* progress = SOUI::sobj_cast<SOUI::SProgress>(m_pProgress)) {
        progress->SetRange(0, 100);
    }
    return 0;
}

void SPluginItemWnd::Refresh() {
    if (!m_bRefreshAllowed || m_pItemData == nullptr) {
        return;
    }
    CPluginItemData::Snapshot row = m_pItemData->GetSnapshot();
    if (m_pCaption != nullptr) {
        m_pCaption->SetWindowText(row.caption.c_str());
    }
    if (m_pBtnInstall != nullptr) {
        m_pBtnInstall->SetAttribute(L"skin", row.buttonSkin.c_str());
        m_pBtnInstall->SetAttribute(L"class", row.buttonClass.c_str());
        m_pBtnInstall->SetWindowText(row.buttonText.c_str());
        m_pBtnInstall->EnableWindow(row.buttonEnabled != 0, TRUE);
        m_pBtnInstall->SetVisible(!row.buttonText.empty(), TRUE);
    }
    if (m_pImgInstalled != nullptr) {
        m_pImgInstalled->SetVisible(row.installedShown != 0, TRUE);
    }
    if (m_pTextInstalling != nullptr) {
        m_pTextInstalling->SetWindowText(row.statusText.c_str());
    }
    if (m_pInstallWnd != nullptr) {
        m_pInstallWnd->SetVisible(!row.statusText.empty(), TRUE);
    }
    if (m_pTextWarm != nullptr) {
        m_pTextWarm->SetWindowText(row.warningText.c_str());
    }
    if (m_pWarmingWnd != nullptr) {
        m_pWarmingWnd->SetVisible(!row.warningText.empty(), TRUE);
    }
    if (m_pProgress != nullptr) {
        if (auto* progress = SOUI::sobj_cast<SOUI::SProgress>(m_pProgress)) {
            progress->SetValue(row.percent);
        }
        m_pProgress->SetVisible(row.percent >= 1, TRUE);
    }
}

bool SPluginItemWnd::OnInstallClick(SOUI::EventArgs*) {
    auto* helper = dynamic_cast<IInstallHelper*>(m_pItemData);
    if (helper == nullptr) {
        return true;
    }
    if (helper->IsRunning()) {
        helper->Cancel();
    } else {
        m_bRefreshAllowed = true;
        helper->StartInstall();
    }
    return true;
}

bool SPluginItemWnd::OnInstallHover(SOUI::EventArgs*) {
    if (m_pItemData == nullptr || m_pBtnInstall == nullptr) {
        return true;
    }
    CPluginItemData::Snapshot row = m_pItemData->GetSnapshot();
    if (row.buttonSkin != L"skin_plugins_btnInstalled") {
        return true;
    }
    m_pBtnInstall->SetAttribute(L"class", L"kes_btn_text_white16");
    std::wstring newVersion = SOUI::SApplication::ResolveText(L"@string/plginstall_haveNewVersion").c_str();
    const wchar_t* text =
        row.buttonText == newVersion ? L"@string/plginstall_install_update" : L"@string/plginstall_reinstall";
    m_pBtnInstall->SetWindowText(SOUI::SApplication::ResolveText(text).c_str());
    m_bRefreshAllowed = false;
    return true;
}

bool SPluginItemWnd::OnInstallLeave(SOUI::EventArgs*) {
    if (m_pItemData != nullptr && m_pBtnInstall != nullptr) {
        CPluginItemData::Snapshot row = m_pItemData->GetSnapshot();
        m_pBtnInstall->SetAttribute(L"class", row.buttonClass.c_str());
        m_pBtnInstall->SetWindowText(row.buttonText.c_str());
    }
    m_bRefreshAllowed = true;
    return true;
}

}  // namespace KESTRIN
