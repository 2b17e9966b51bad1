// The live window of the lesson: a host window on "LAYOUT:XML_LIVEWND". The
// start-up code builds it once, creates it on the desktop, sends it
// WM_INITDIALOG and runs the message loop with its handle. Closing it (the
// close button, a page, another program, or Ctrl-C, which posts WM_CLOSE)
// leaves the lesson, tells the main client why, and ends the loop.
#pragma once

#include "AgoraEventMessages.h"
#include "CDeviceLogic.h"
#include "CZegoCallBack.h"
#include "ILiveWnd.h"
#include "SHostWnd.h"

// Posted to the main client's window ("SOUIHOST" titled "KESTRIN_MAIN") when
// the live window closes; the close-reason code is the first parameter.
#define WM_LIVE_QUIT_NOTIFY 1088

// The binder messages: the live window's own binder events 8 and 9 to 15
// (wParam arg, lParam data, whose records it frees).
#define WM_LIVE_BINDER_8 1207
#define WM_LIVE_BINDER_9 1210
#define WM_LIVE_BINDER_15 1216

class CLiveDlg : public SOUI::SHostWnd, public KESTRIN::ILiveWnd {
public:
    CLiveDlg();
    ~CLiveDlg() override;

    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnClose();
    // The media engine's events (1537..1570): each record is freed here,
    // acted on or not.
    LRESULT OnMediaEvent(UINT message, WPARAM wParam, LPARAM lParam);
    // The ZEGO engine's events (1219): the event type and a plain value or a
    // record, which is freed here by its type.
    LRESULT OnZegoMediaEvent(UINT message, WPARAM wParam, LPARAM lParam);
    // The class-information outcome: the code and a heap wide text (freed).
    LRESULT OnClassInfoResult(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnBinderMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateTip(UINT message, WPARAM wParam, LPARAM lParam);
    void OnDestroy();

    // ---- the live window as the role logic sees it
    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    HWND GetHwnd() override { return m_hWnd; }
    void Enable(bool enable) override;
    void ControlPage(const wchar_t* arg) override;
    void Paint(const wchar_t* arg) override;
    void UpdateShutPanel() override;
    void ShowPracticeWnd(bool show, bool flag) override;
    void GetVideoTileScreenPos(int uid, POINT* out) override;
    void ShowCommonTipGuide(bool show, const POINT& point, int kind, const wchar_t* text, int autoHide) override;
    HWND GetOwnerHwnd() override { return m_hWnd; }
    void ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) override;

    BEGIN_MSG_MAP_EX(CLiveDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_CLOSE(OnClose)
    if (uMsg >= kAgoraEventFirst && uMsg <= kAgoraEventLast) {
        SetMsgHandled(TRUE);
        lResult = OnMediaEvent(uMsg, wParam, lParam);
        return TRUE;
    }
    MESSAGE_HANDLER_EX(WM_LIVE_MEDIA_EVENT, OnZegoMediaEvent)
    MESSAGE_HANDLER_EX(WM_LIVE_CLASS_INFO_RESULT, OnClassInfoResult)
    MESSAGE_HANDLER_EX(WM_LIVE_BINDER_8, OnBinderMessage)
    if (uMsg >= WM_LIVE_BINDER_9 && uMsg <= WM_LIVE_BINDER_15) {
        SetMsgHandled(TRUE);
        lResult = OnBinderMessage(uMsg, wParam, lParam);
        return TRUE;
    }
    MESSAGE_HANDLER_EX(WM_LIVE_UPDATE_TIP, OnUpdateTip)
    MSG_WM_DESTROY(OnDestroy)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    // Tells the main client that the lesson ended and why; false when no
    // main client window is there to tell.
    bool NotifyMainClient(int closeReason);

    // The role logic no longer reaches this window once it goes.
    void _LeaveRoleLogic();

    bool m_closing = false;
};
