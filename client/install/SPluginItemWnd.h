// One row of the install list ("pluginItem"): shows what its item data
// holds and routes its button to the install helper (install, update,
// re-install, or cancel while it runs). While the mouse is over an
// installed plug-in's button the button shows what a click does, and the
// list's refresh leaves it alone.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class CPluginItemData;

class SPluginItemWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SPluginItemWnd, SOUI::SWindow, L"pluginItem")
public:
    SPluginItemWnd();
    ~SPluginItemWnd() override;

    int OnCreate(LPVOID) override;
    void SetItemData(CPluginItemData* data) { m_pItemData = data; }
    CPluginItemData* GetItemData() const { return m_pItemData; }
    void Refresh();
    bool IsRefreshAllowed() const { return m_bRefreshAllowed; }

    bool OnInstallClick(SOUI::EventArgs* args);
    bool OnInstallHover(SOUI::EventArgs* args);
    bool OnInstallLeave(SOUI::EventArgs* args);

private:
    bool m_bRefreshAllowed = true;
    CPluginItemData* m_pItemData = nullptr;
    SOUI::SWindow* m_pProgress = nullptr;
    SOUI::SWindow* m_pCaption = nullptr;
    SOUI::SWindow* m_pTextWarm = nullptr;
    SOUI::SWindow* m_pTextInstalling = nullptr;
    SOUI::SWindow* m_pWarmingWnd = nullptr;
    SOUI::SWindow* m_pInstallWnd = nullptr;
    SOUI::SWindow* m_pImgInstalled = nullptr;
    SOUI::SWindow* m_pBtnInstall = nullptr;
};

}  // namespace KESTRIN
