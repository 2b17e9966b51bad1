// The class control window: a host window that lies exactly over the live
// window and carries the teacher's class-start button and the control side
// of the video grid. It is the live window's binder partner and the owner of
// the exercise windows and the guide tip.
#pragma once

#include "IBinderObj.h"
#include "SHostWnd.h"

class CLiveControlDlg : public SOUI::SHostWnd, public KESTRIN::IControlWnd {
public:
    CLiveControlDlg();

    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    // Pairs with the live window (both ways) and the own video grid with the
    // live window's grid.
    bool Bind(KESTRIN::IBinderObj* partner) override;

    // Lays out the class-start button for a video column of this width and
    // shows it only to a teacher before the lesson started.
    void UpdateClassStartButton(int videoColumnWidth);

protected:
    void OnClassStart();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_classStart", OnClassStart)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLiveControlDlg)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_initialised = 0;
};
