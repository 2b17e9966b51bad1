// The tip window that lies over the student's device check: the quit
// confirmation (kind 2) and the device choice tip (kind 1). "btn_test_break"
// closes the check it belongs to and then itself.
#pragma once

#include <windows.h>

#include "SHostWnd.h"

class CDeviceCoverDlg : public SOUI::SHostWnd {
public:
    CDeviceCoverDlg();
    ~CDeviceCoverDlg() override;

    void SetOwnerWnd(HWND owner) { m_hOwner = owner; }
    HWND GetOwnerWnd() const { return m_hOwner; }
    // 0 hides the tip; 1 the device choice, 2 the quit confirmation.
    void ShowTip(int kind);

    void OnBtnTestContinue();
    void OnBtnTestBreak();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_test_continue", OnBtnTestContinue)
    EVENT_NAME_COMMAND(L"btn_test_break", OnBtnTestBreak)
    CHAIN_EVENT_MAP(SOUI::SHostWnd)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CDeviceCoverDlg)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    void _SetChildVisible(const wchar_t* name, bool visible);

    HWND m_hOwner = nullptr;
};
