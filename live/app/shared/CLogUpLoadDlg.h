// The modal dialog in which the teacher starts a log upload and follows it:
// a start page, a progress page driven by the uploader's messages 1200
// (progress: done, total) and 1201 (failure), and a result page.
#pragma once

#include "LiveMessages.h"
#include "souistd.h"

// The uploader's messages are the ones the live window follows too: the
// dialog tells the live window (WM_LOGUPLOAD_STARTED) once an upload starts.
constexpr UINT WM_LOGUPLOAD_PROGRESS = WM_LIVE_LOG_STATE_ON;
constexpr UINT WM_LOGUPLOAD_FAILED = WM_LIVE_LOG_STATE_OFF;
constexpr UINT WM_LOGUPLOAD_STARTED = WM_LIVE_LOG_UPLOADED;

class CLogUpLoadDlg : public SOUI::SHostDialog {
public:
    enum {
        STATE_IDLE = 0,
        STATE_UPLOADING = 1,
        STATE_ENDED = 2,
    };

    CLogUpLoadDlg();
    ~CLogUpLoadDlg() override;

    int GetState() const { return m_nState; }

protected:
    BOOL OnInitDialog(HWND hFocus, LPARAM lParam);
    LRESULT OnUploadProgress(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnUploadFailed(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnBtnStart();
    void OnBtnCancel();
    void OnBtnClose();
    void OnBtnDone();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"LogUpLoadFirstBtnOk", OnBtnStart)
    EVENT_NAME_COMMAND(L"LogUpLoadFirstBtnCancel", OnBtnCancel)
    EVENT_NAME_COMMAND(L"LogUpThirdBtn", OnBtnDone)
    EVENT_NAME_COMMAND(L"LogUpLoad_btn_close", OnBtnClose)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLogUpLoadDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MESSAGE_HANDLER_EX(WM_LOGUPLOAD_PROGRESS, OnUploadProgress)
    MESSAGE_HANDLER_EX(WM_LOGUPLOAD_FAILED, OnUploadFailed)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    void ShowPage(const wchar_t* name, BOOL bShow);
    void EndUpload();

    int m_nState;
    SOUI::SWindow* m_pTextPercent;
    SOUI::SWindow* m_pTextCount;
};
