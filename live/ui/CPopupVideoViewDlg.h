// The popped-out video: a topmost window, sized to the video's proportions
// and centred over the live window's content area (the capture rectangle),
// into which a tile's render window is moved. Closing it asks the role logic
// to take the video back (normal command 9).
#pragma once

#include "SHostWnd.h"
#include "SRealWnd.h"
#include "windows.h"

class CPopupVideoViewDlg : public SOUI::SHostWnd {
public:
    CPopupVideoViewDlg();
    ~CPopupVideoViewDlg() override;

    void SetUid(int uid) { m_nUid = uid; }
    int GetUid() const { return m_nUid; }
    // Moves the real window's render window here and fits this window to a
    // video of width x height.
    void PopupVideo(SOUI::SRealWnd* realWnd, int width, int height);
    // Gives the render window back to the real window's host, at its place.
    void RestoreVideo(SOUI::SRealWnd* realWnd);
    bool HasVideo() const { return m_pVideoPop != nullptr; }
    SOUI::SRealWnd* GetVideoPop() const { return m_pVideoPop; }
    SOUI::CSize GetMaxSize() const { return SOUI::CSize(m_nMaxWidth, m_nMaxHeight); }

    BEGIN_MSG_MAP_EX(CPopupVideoViewDlg)
    MSG_WM_CREATE(OnWndCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MESSAGE_HANDLER_EX(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MSG_WM_TIMER(OnTimer)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_MAP_END()

protected:
    int OnWndCreate(LPCREATESTRUCTW);
    BOOL OnInitDialog(HWND, LPARAM);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnBtnClose();

private:
    void _FitVideoSize(int width, int height);

    int m_bInited = 0;
    int m_nUid = 0;
    SOUI::SRealWnd* m_pVideoPop = nullptr;
    int m_nMinWidth = 300;
    int m_nMinHeight = 200;
    int m_nMaxWidth = 1600;
    int m_nMaxHeight = 900;
};
