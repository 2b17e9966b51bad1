// The recorder's state or error notice at the bottom right of the work area,
// with a retry button that starts or restarts the recorder.
#pragma once

#include "SHostWnd.h"

#include <string>

class CObsStateTip : public SOUI::SHostWnd {
public:
    CObsStateTip();

    void SetNoticeValue(int value) { m_noticeValue = value; }
    void SetNoticeKind(int kind) { m_noticeKind = kind; }
    // lower may be null: then the lower text stays.
    void SetTexts(const wchar_t* upper, const wchar_t* lower);
    void ShowAtCorner();

    // The recorder's arguments for the current lesson.
    static std::wstring RecordingArguments();

protected:
    void OnRetry();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnTimer(UINT_PTR idEvent);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"Btn_DoErrorState", OnRetry)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CObsStateTip)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_noticeKind = 0;
    int m_noticeValue = 0;
};
