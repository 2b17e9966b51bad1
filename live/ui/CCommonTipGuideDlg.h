// The guide bubble: one text that points at a screen point, optionally
// hiding itself after 5 s.
#pragma once

#include "SHostWnd.h"

class CCommonTipGuideDlg : public SOUI::SHostWnd {
public:
    CCommonTipGuideDlg();

    // kind 2: the bubble ends at the point (it points from the left); any
    // other kind starts there.
    void ShowAt(POINT point, int kind, const wchar_t* text, bool autoHide);
    void Hide();

protected:
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnTimer(UINT_PTR idEvent);

    BEGIN_MSG_MAP_EX(CCommonTipGuideDlg)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_initialised = 0;
    SOUI::SWindow* m_tipText = nullptr;
};
