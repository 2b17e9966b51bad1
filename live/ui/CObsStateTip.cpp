#include "CObsStateTip.h"
#include "LiveAccess.h"

#include "CRecordHelper.h"
#include "Loglane.h"
#include "SControlCenter.h"

CObsStateTip::CObsStateTip() : SOUI::SHostWnd(L"LAYOUT:XML_OBSTIP") {}

int CObsStateTip::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CObsStateTip::OnInitDialog(HWND, LPARAM) {
    return 0;
}

void CObsStateTip::OnTimer(UINT_PTR) {}

void CObsStateTip::SetTexts(const wchar_t* upper, const wchar_t* lower) {
    if (SOUI::SWindow* top = FindChildByName(L"obstext_top")) {
        top->SetWindowText(upper);
    }
    if (lower != nullptr) {
        if (SOUI::SWindow* bottom = FindChildByName(L"obstext_bottom")) {
            bottom->SetWindowText(lower);
        }
    }
}

void CObsStateTip::ShowAtCorner() {
    RECT rc = {};
    GetWindowRect(&rc);
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(nullptr, work.right - (rc.right - rc.left), work.bottom - (rc.bottom - rc.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ShowWindow(SW_SHOW);
}

std::wstring CObsStateTip::RecordingArguments() {
    // The recorder helper keeps only safe file-name characters of the name.
    SControlCenter* center = SControlCenter::GetInstance();
    const wchar_t* lesson = center != nullptr && center->GetDataCenter() != nullptr
                                ? center->GetDataCenter()->GetLessonName()
                                : L"";
    return std::wstring(L" --startrecording --savepath \"") + lesson + L"\"";
}

void CObsStateTip::OnRetry() {
    ShowWindow(SW_HIDE);
    CRecordHelper* recorder = LiveRecordHelper();
    if (recorder == nullptr) {
        Loglane::ErrorLog("CObsStateTip::OnRetry no recorder helper");
        return;
    }
    std::wstring arguments = RecordingArguments();
    if (m_noticeValue == 1) {
        recorder->CallObsProcess(arguments);
    } else if (m_noticeValue == 0 && m_noticeKind == 2) {
        int state = recorder->GetRecordState();
        recorder->RestartWitnRecording(state == CRecordHelper::RECORD_FAILED_WHILE_RECORDING ||
                                               state == CRecordHelper::RECORD_RECORDING
                                           ? arguments
                                           : std::wstring());
    }
}
