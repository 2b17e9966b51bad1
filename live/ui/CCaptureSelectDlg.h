// The share-target picker: a modal dialog that lists the windows the teacher
// can share (built on a worker thread while a busy mark shows) and answers the
// chosen window. DoModal gives 1 for "btn_selectOk" (the chosen handle may be
// null when no row was selected) and 2 for "btn_close".
#pragma once

#include "SHostDialog.h"

#include <atomic>
#include <thread>

// The list is ready (posted by the picker's worker to the dialog's window).
#define WM_CAPTURE_LIST_READY (WM_USER + 54)

class CCaptureSelectDlg : public SOUI::SHostDialog {
public:
    CCaptureSelectDlg();
    ~CCaptureSelectDlg() override;

    HWND GetSelectedHwnd() const { return m_selected; }
    // A picker is open (between its WM_INITDIALOG and its WM_DESTROY).
    static bool IsPickerOpen() { return s_openPickers.load() > 0; }

protected:
    void OnClose();
    void OnSelectOk();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnDestroy();
    LRESULT OnListReady(UINT uMsg, WPARAM wParam, LPARAM lParam);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnClose)
    EVENT_NAME_COMMAND(L"btn_selectOk", OnSelectOk)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CCaptureSelectDlg)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_DESTROY(OnDestroy)
    MESSAGE_HANDLER_EX(WM_CAPTURE_LIST_READY, OnListReady)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    void _SetBusy(bool busy);
    void _StopWorker();

    HWND m_selected = nullptr;
    // The worker holds the dialog's handle, never the dialog: the dialog
    // lives on its caller's stack. It reads the open flag before it posts
    // and is joined when the dialog goes.
    std::thread m_worker;
    std::atomic<bool> m_open{false};
    static std::atomic<int> s_openPickers;
};
