// The teacher's device check: speaker, microphone and camera, each confirmed
// by the teacher. The microphone passes on the engine's volume reports (a
// total above 10) within a 20-second countdown; the devices are preselected
// from the saved configuration and stored again when the check ends.
#pragma once

#include <windows.h>

#include <string>

#include "CAgoraAudInputManager.h"
#include "CAgoraCameraManager.h"
#include "CAgoraPlayoutManager.h"
#include "SComboBox.h"
#include "SHostDialog.h"

class CDeviceCheckDlgTea : public SOUI::SHostDialog {
public:
    enum { kMsgVolumeIndication = 1544 };
    enum { kTimerMicCountDown = 2000 };

    CDeviceCheckDlgTea();
    ~CDeviceCheckDlgTea() override;

    void RestartCheck();
    int GetSpeakerResult() const { return m_nSpeakerResult; }
    int GetMicrophoneResult() const { return m_nMicResult; }
    int GetCameraResult() const { return m_nCameraResult; }
    int GetCurrentPage() const { return m_nCurPage; }

    BOOL OnInitDialog(HWND hFocus, LPARAM lParam);
    void OnTimer(UINT_PTR timerId);
    void OnDestroy();
    LRESULT OnVolumeIndication(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);

    void OnBtnSpeakerSuccess();
    void OnBtnSpeakerFail();
    void OnBtnCameraSuccess();
    void OnBtnCameraFail();
    void OnBtnMicConfirm();
    void OnBtnEndOver();
    void OnMicrophoneSelChange(SOUI::EventArgs* evt);
    void OnCameraSelChange(SOUI::EventArgs* evt);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_docheck", RestartCheck)
    EVENT_NAME_COMMAND(L"btn_speaker_success", OnBtnSpeakerSuccess)
    EVENT_NAME_COMMAND(L"btn_speaker_fail", OnBtnSpeakerFail)
    EVENT_NAME_COMMAND(L"btn_camera_success", OnBtnCameraSuccess)
    EVENT_NAME_COMMAND(L"btn_camera_fail", OnBtnCameraFail)
    EVENT_NAME_COMMAND(L"btn_mic_confirm", OnBtnMicConfirm)
    EVENT_NAME_COMMAND(L"btn_end_over", OnBtnEndOver)
    EVENT_NAME_COMMAND(L"btn_end_restart", RestartCheck)
    EVENT_NAME_HANDLER(L"microphone_combox", SOUI::EVT_CB_SELCHANGE, OnMicrophoneSelChange)
    EVENT_NAME_HANDLER(L"camera_combox", SOUI::EVT_CB_SELCHANGE, OnCameraSelChange)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CDeviceCheckDlgTea)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    MSG_WM_DESTROY(OnDestroy)
    MESSAGE_HANDLER_EX(kMsgVolumeIndication, OnVolumeIndication)
    if (uMsg >= 1537 && uMsg <= 1570) {
        SetMsgHandled(TRUE);
        lResult = OnEngineEvent(uMsg, wParam, lParam);
        return TRUE;
    }
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    void _GoPage(int page);
    void _ResetMicrophoneTip();
    void _ShowMicrophoneTip(bool voice);
    void _SwitchSpeakerTest(bool on);
    void _SwitchMicrophoneTest(bool on);
    void _SwitchCameraTest(bool on);
    HWND _PreviewView();
    // Fills a list with the plain device names and preselects the last
    // device whose id is the saved one (the first when none is); its index.
    template <class Manager>
    int _FillAndPreselect(SOUI::SComboBox* combo, Manager& manager, const std::string& savedId);

    int m_nOverall = 0;
    int m_nSpeakerResult = 0;
    int m_nMicResult = 0;
    int m_nCameraResult = 0;
    int m_nCameraIndex = -1;
    int m_nMicIndex = -1;
    int m_nCurPage = 0;
    int m_nMicCountDown = 20;
    std::wstring m_strTestSound;
    agora::rtc::IRtcEngine* m_pEngine = nullptr;
    CAgoraPlayoutManager m_playout;
    CAgoraAudInputManager m_audInput;
    CAgoraCameraManager m_camera;
};
