// The student's exercise viewer: a small notice under the live window's
// exercise button when a new exercise arrives, and the full text on request.
#pragma once

#include "ILivePracticeWnd.h"
#include "SHostWnd.h"

class CLivePracticeDlg_S : public SOUI::SHostWnd, public KESTRIN::ILivePracticeWnd {
public:
    CLivePracticeDlg_S();

    void Show(bool show, bool notice) override;
    // The exercise button's rectangle, in screen coordinates.
    void SetAnchorRect(const RECT& anchor) { m_anchor = anchor; }

protected:
    void OnBtnClose();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLivePracticeDlg_S)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    void _ShowNotice();
    void _ShowContent();

    int m_initialised = 0;
    SOUI::SWindow* m_viewContent = nullptr;
    SOUI::SWindow* m_contentFrame = nullptr;
    SOUI::SWindow* m_tipFrame = nullptr;
    RECT m_anchor = {0, 0, 0, 0};
};
