#include "CLogUpLoadDlg.h"

#include "CLogUpLoadLauncher.h"

#include <cstdint>

using namespace SOUI;

CLogUpLoadDlg::CLogUpLoadDlg()
    : SHostDialog(L"LAYOUT:XML_LOG_UPLOAD"),
      m_nState(STATE_IDLE),
      m_pTextPercent(nullptr),
      m_pTextCount(nullptr) {}

CLogUpLoadDlg::~CLogUpLoadDlg() {}

void CLogUpLoadDlg::ShowPage(const wchar_t* name, BOOL bShow) {
    if (SWindow* page = FindChildByName(name)) {
        page->SetVisible(bShow, TRUE);
    }
}

BOOL CLogUpLoadDlg::OnInitDialog(HWND, LPARAM) {
    ShowPage(L"LogUpLoadFirst", TRUE);
    ShowPage(L"LogUpLoadSecound", FALSE);
    ShowPage(L"LogUpLoadThird", FALSE);
    m_pTextPercent = FindChildByName(L"LogUpLoadPercent");
    m_pTextCount = FindChildByName(L"LogUpLoadCountPercent");
    SetMsgHandled(FALSE);
    return TRUE;
}

void CLogUpLoadDlg::OnBtnStart() {
    m_nState = STATE_UPLOADING;
    ShowPage(L"LogUpLoadFirst", FALSE);
    ShowPage(L"LogUpLoadSecound", TRUE);
    if (SProgress* progress = FindChildByName2<SProgress>(L"uploadprogress")) {
        progress->SetRange(0, 100);
    }
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    launcher->StartLogUpLoad(L"");
    HWND notify = launcher->GetNotifyWnd();
    if (launcher->GetNotifyMode() == 1 && notify != nullptr) {
        ::PostMessageW(notify, WM_LOGUPLOAD_STARTED, 0, 0);
    }
}

void CLogUpLoadDlg::EndUpload() {
    m_nState = STATE_ENDED;
    ShowPage(L"LogUpLoadSecound", FALSE);
    ShowPage(L"LogUpLoadThird", TRUE);
}

LRESULT CLogUpLoadDlg::OnUploadProgress(UINT, WPARAM wParam, LPARAM lParam) {
    if (lParam < 0 || static_cast<uint64_t>(wParam) >= static_cast<uint64_t>(lParam)) {
        EndUpload();  // keeps the layout's success picture and text
        return 0;
    }
    // 64-bit amounts: done * 100 may not fit, so it is computed wider.
    const unsigned __int128 done = wParam;
    const unsigned __int128 total = static_cast<uint64_t>(lParam);
    int percent = static_cast<int>(done * 100 / total);
    SProgress* progress = FindChildByName2<SProgress>(L"uploadprogress");
    if (progress != nullptr) {
        progress->SetValue(percent);
        SWindow* running = FindChildByName(L"gifRunning");
        if (running != nullptr) {
            CRect bar = progress->GetWindowRect();
            CRect image = running->GetWindowRect();
            int offset = (bar.Width() / 100) * progress->GetValue();
            if (image.Width() + offset < bar.Width()) {
                int left = bar.left + offset - image.Width();
                running->Move(CRect(left, image.top, left + image.Width(), image.top + image.Height()));
            }
        }
    }
    if (m_pTextPercent != nullptr) {
        SStringW text;
        text.Format(L"%d%%", percent);
        m_pTextPercent->SetWindowText(text.c_str());
    }
    if (m_pTextCount != nullptr) {
        SStringW text;
        text.Format(L"%lld / %lld", static_cast<long long>(done * 100 / 1024),
                    static_cast<long long>(total * 100 / 1024));
        m_pTextCount->SetWindowText(text.c_str());
    }
    return 0;
}

LRESULT CLogUpLoadDlg::OnUploadFailed(UINT, WPARAM, LPARAM) {
    EndUpload();
    if (SWindow* image = FindChildByName(L"UpLoadSucImg")) {
        image->SetAttribute(L"skin", L"skin_upload_fail");
    }
    if (SWindow* text = FindChildByName(L"LogUpLoadText")) {
        text->SetWindowText(L"上传失败");
    }
    return 0;
}

void CLogUpLoadDlg::OnBtnClose() {
    if (m_nState == STATE_UPLOADING &&
        SMessageBox(nullptr, L"正在上传日志, 确定要关闭窗口吗?", L"日志上传", MB_OKCANCEL) != IDOK) {
        return;
    }
    EndDialog(0);
}

void CLogUpLoadDlg::OnBtnCancel() {
    EndDialog(0);
}

void CLogUpLoadDlg::OnBtnDone() {
    EndDialog(0);
}
