// The recording-started note under the live window's recording button: shown
// at most once per window, it hides itself after 5 s.
#pragma once

#include "SHostWnd.h"

class CEasyTips : public SOUI::SHostWnd {
public:
    CEasyTips();

    // The anchor's client rectangle in the live window.
    void ShowBelow(int left, int top, int right, int bottom);

protected:
    void OnClose();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnTimer(UINT_PTR idEvent);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"Btn_DoClose", OnClose)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CEasyTips)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_firstShow = 1;
};
