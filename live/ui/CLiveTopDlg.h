// The teacher's top bar: 420 x 70 dp, topmost, centred on the top edge of
// the live window. It slides out of sight when the mouse has stayed away
// from it for 49 ticks of 30 ms and slides back when the mouse moves into its
// strip. Its four buttons start the teacher's content commands and show,
// checked, the page on show. One bar per process; it watches the mouse with
// a hook of the user-interface thread.
#pragma once

#include "SHostWnd.h"
#include "SPluginButtonWrapContainer.h"

// The buttons are the tab buttons of the live window's page container: bound
// to it, the button of the page on show is the checked one.
class CLiveTopDlg : public SOUI::SHostWnd, public KESTRIN::SPluginButtonWrapContainer {
public:
    CLiveTopDlg();
    ~CLiveTopDlg() override;

    // Called with the live window's own positioning arguments.
    void FollowLiveWindow(HWND live, int x, int y, int cx, int cy, UINT flags);
    // The page container selected a page: check its button (the share
    // button for the code page while the teacher shares the screen).
    void OnCtrlSelected(int id) override;

    // 0 shown, 1..49 counting, -1 hidden.
    int GetHideCounter() const { return m_hideCounter; }
    static CLiveTopDlg* GetInstance() { return s_instance; }

protected:
    void OnPpt();
    void OnWhiteboard();
    void OnCodeSelf();
    void OnShare();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnTimer(UINT_PTR idEvent);
    void OnSize(UINT nType, SOUI::CSize size);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_top_ppt", OnPpt)
    EVENT_NAME_COMMAND(L"btn_top_whiteboard", OnWhiteboard)
    EVENT_NAME_COMMAND(L"btn_top_codeSelf", OnCodeSelf)
    EVENT_NAME_COMMAND(L"btn_top_share", OnShare)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLiveTopDlg)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    MSG_WM_SIZE(OnSize)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    static LRESULT CALLBACK _MouseProc(int code, WPARAM wParam, LPARAM lParam);
    void _OnMouseMove(POINT point);
    void _Clicked(const wchar_t* name, int command, int a, int b);
    void _AddButton(const wchar_t* name, int id);

    int m_initialised = 0;
    int m_hideCounter = 0;
    HWND m_parent = nullptr;
    RECT m_barRect = {0, 0, 0, 0};

    static CLiveTopDlg* s_instance;
    static HHOOK s_hook;
};
