#include "CDeviceCheckDlgTea.h"

#include <cstdio>

#include "AgoraEventMessages.h"
#include "CAgoraEngine.h"
#include "CAppPaths.h"
#include "CLoginLogic.h"
#include "EnvConfig.h"
#include "KesWideText.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SRealWnd.h"
#include "STabCtrl.h"

using KesWin32::Utf8ToWide;
using KesWin32::WideToUtf8;

namespace {

CLoginLogic* TeaLoginLogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

// Device ids are stored as UTF-8, as the student's check stores them, so
// that an id with other than ASCII characters matches again.
std::string IdText(const std::wstring& id) {
    return WideToUtf8(id);
}

}  // namespace

CDeviceCheckDlgTea::CDeviceCheckDlgTea() : SOUI::SHostDialog(L"LAYOUT:XML_DEVICE_CHECKTEA") {}

CDeviceCheckDlgTea::~CDeviceCheckDlgTea() {
    m_camera.Close();
    m_audInput.Close();
    m_playout.Close();
}

template <class Manager>
int CDeviceCheckDlgTea::_FillAndPreselect(SOUI::SComboBox* combo, Manager& manager,
                                          const std::string& savedId) {
    combo->ResetContent();
    int count = manager.GetDeviceCount();
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        std::wstring name, id;
        if (!manager.GetDevice(i, name, id)) {
            continue;
        }
        if (!name.empty()) {
            combo->InsertItem(i, name.c_str(), 0, i);
        }
        if (!savedId.empty() && IdText(id) == savedId) {
            chosen = i;
        }
    }
    std::wstring name, id;
    if (manager.GetDevice(chosen, name, id) && !id.empty()) {
        manager.SetCurDevice(id.c_str());
    }
    combo->SetCurSel(chosen < combo->GetCount() ? chosen : -1);
    return chosen;
}

BOOL CDeviceCheckDlgTea::OnInitDialog(HWND, LPARAM) {
    m_strTestSound = std::wstring(CAppPaths::GetInstance().GetDeviceCheckDir()) + L"mysoul.mp3";
    std::wstring appId = Utf8ToWide(g_EnvConfig.strThirdAppId);
    CAgoraEngine* engine = CAgoraEngine::GetInstance(appId.c_str());
    engine->EnableVideo(true);
    m_pEngine = CAgoraEngine::GetRtcEngine();
    engine->SetNotifyWnd(m_hWnd);

    m_playout.Create(m_pEngine);
    m_audInput.Create(m_pEngine);
    m_camera.Create(m_pEngine);

    if (m_playout.GetDeviceCount() > 0) {
        std::wstring name, id;
        if (m_playout.GetDevice(0, name, id) && !id.empty()) {
            m_playout.SetCurDevice(id.c_str());
        }
    }
    CLoginLogic* login = TeaLoginLogic();
    auto* micList = SOUI::sobj_cast<SOUI::SComboBox>(FindChildByName(L"microphone_combox"));
    if (micList != nullptr && m_audInput.GetDeviceCount() > 0) {
        m_nMicIndex =
            _FillAndPreselect(micList, m_audInput, login != nullptr ? login->GetMicrophoneId() : "");
    } else {
        if (login != nullptr) {
            login->SetMicrophoneId("");
        }
        if (micList != nullptr) {
            micList->EnableWindow(FALSE, TRUE);
        }
        if (SOUI::SWindow* tips = FindChildByName(L"check_mic_tips")) {
            tips->SetWindowText(SOUI::SApplication::ResolveText(L"@string/device_tips_nomic").c_str());
        }
    }
    auto* cameraList = SOUI::sobj_cast<SOUI::SComboBox>(FindChildByName(L"camera_combox"));
    if (cameraList != nullptr && m_camera.GetDeviceCount() > 0) {
        m_nCameraIndex =
            _FillAndPreselect(cameraList, m_camera, login != nullptr ? login->GetCameraId() : "");
    } else {
        if (login != nullptr) {
            login->SetCameraId("");
        }
        if (cameraList != nullptr) {
            cameraList->EnableWindow(FALSE, TRUE);
        }
    }

    if (SOUI::SWindow* cameraWnd = FindChildByName(L"checkCameraWnd")) {
        SOUI::CRect rc = cameraWnd->GetWindowRect();
        wchar_t xml[512];
        swprintf(xml, 512,
                 L"<realwnd name=\"videoPreview\" pos=\"%ddp,%ddp,@%ddp,@%ddp\" focusable=\"0\" "
                 L"wndclass=\"CRealWndDlg_VIDEOPREVIEW\" wndname=\"previewWindow\" />",
                 rc.left, rc.top, rc.Width(), rc.Height());
        if (SOUI::SWindow* preview = GetRoot()->CreateChildren(xml)) {
            preview->SetVisible(FALSE, TRUE);
        }
    }
    _ResetMicrophoneTip();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

void CDeviceCheckDlgTea::OnDestroy() {
    m_playout.Close();
    m_audInput.Close();
    m_camera.Close();
    CAgoraEngine* engine = CAgoraEngine::GetInstance();
    if (engine->GetNotifyWnd() == m_hWnd) {
        engine->SetNotifyWnd(nullptr);
    }
    SetMsgHandled(FALSE);
}

void CDeviceCheckDlgTea::RestartCheck() {
    if (auto* outer = SOUI::sobj_cast<SOUI::STabCtrl>(FindChildByName(L"checkCtrl"))) {
        outer->SetCurSel(1);
    }
    m_nSpeakerResult = m_nMicResult = m_nCameraResult = 0;
    _ResetMicrophoneTip();
    _GoPage(0);
    _SwitchSpeakerTest(true);
}

void CDeviceCheckDlgTea::_GoPage(int page) {
    if (page == 3) {
        struct End {
            int result;
            const wchar_t* resultWnd;
            const wchar_t* image;
        };
        for (const End& end : {End{m_nSpeakerResult, L"speaker_res", L"endimg_speaker"},
                               End{m_nMicResult, L"microphone_res", L"endimg_mic"},
                               End{m_nCameraResult, L"camera_res", L"endimg_camera"}}) {
            if (SOUI::SWindow* result = FindChildByName(end.resultWnd)) {
                result->SetAttribute(
                    L"class", end.result == 1 ? L"kes_device_final_success" : L"kes_device_final_fail");
                const wchar_t* text = end.result == 0   ? L"@string/device_status_nocheck"
                                      : end.result == 1 ? L"@string/device_status_ok"
                                                        : L"@string/device_status_error";
                result->SetWindowText(SOUI::SApplication::ResolveText(text).c_str());
            }
            if (SOUI::SWindow* image = FindChildByName(end.image)) {
                image->SetAttribute(
                    L"skin", end.result == 1 ? L"skin_img_speaker_checked" : L"skin_img_speaker_checkedfail");
            }
        }
    }
    if (auto* process = SOUI::sobj_cast<SOUI::STabCtrl>(FindChildByName(L"checkProcess"))) {
        process->SetCurSel(page);
    }
    m_nCurPage = page;
}

void CDeviceCheckDlgTea::_ResetMicrophoneTip() {
    if (SOUI::SWindow* confirm = FindChildByName(L"btn_mic_confirm")) {
        confirm->EnableWindow(FALSE, TRUE);
    }
    if (SOUI::SWindow* tips = FindChildByName(L"check_mic_tips")) {
        tips->SetWindowText(SOUI::SApplication::ResolveText(L"@string/device_tips_sayhello").c_str());
    }
}

void CDeviceCheckDlgTea::_ShowMicrophoneTip(bool voice) {
    if (SOUI::SWindow* confirm = FindChildByName(L"btn_mic_confirm")) {
        confirm->EnableWindow(TRUE, TRUE);
    }
    if (SOUI::SWindow* tips = FindChildByName(L"check_mic_tips")) {
        tips->SetWindowText(SOUI::SApplication::ResolveText(voice ? L"@string/device_tips_havevoice"
                                                                  : L"@string/device_tips_novoice")
                                .c_str());
    }
}

void CDeviceCheckDlgTea::_SwitchSpeakerTest(bool on) {
    // The sound's path goes to the engine as UTF-8, whatever the folder holds.
    std::string path = WideToUtf8(m_strTestSound);
    m_playout.TestPlayback(on, path.c_str());
}

void CDeviceCheckDlgTea::OnBtnSpeakerSuccess() {
    _SwitchSpeakerTest(false);
    if (CLoginLogic* login = TeaLoginLogic()) {
        login->SetSpeakerId(IdText(m_playout.GetCurDeviceId()));
    }
    m_nSpeakerResult = 1;
    _GoPage(1);
    _SwitchMicrophoneTest(true);
}

void CDeviceCheckDlgTea::OnBtnSpeakerFail() {
    _SwitchSpeakerTest(false);
    m_nSpeakerResult = 2;
    _GoPage(3);
}

void CDeviceCheckDlgTea::_SwitchMicrophoneTest(bool on) {
    m_nMicCountDown = 20;
    if (on) {
        SetTimer(kTimerMicCountDown, 1000);
        m_audInput.SetRecordingTest(m_hWnd, true);
    } else {
        KillTimer(kTimerMicCountDown);
        m_audInput.SetRecordingTest(m_hWnd, false);
    }
}

LRESULT CDeviceCheckDlgTea::OnVolumeIndication(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const auto* record = reinterpret_cast<const _AGE_AUDIO_VOLUME_INDICATION*>(wParam);
    if (record != nullptr && record->totalVolume > 10 && m_nCurPage == 1) {
        m_nMicResult = 1;
        _ShowMicrophoneTip(true);
    }
    FreeAgoraEventRecord(uMsg, wParam, lParam);
    return 0;
}

LRESULT CDeviceCheckDlgTea::OnEngineEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    FreeAgoraEventRecord(uMsg, wParam, lParam);
    return 0;
}

void CDeviceCheckDlgTea::OnTimer(UINT_PTR timerId) {
    if (timerId == kTimerMicCountDown) {
        --m_nMicCountDown;
        if (m_nMicCountDown <= 0) {
            m_nMicResult = 2;
            _ShowMicrophoneTip(false);
        }
    }
    SetMsgHandled(FALSE);
}

void CDeviceCheckDlgTea::OnBtnMicConfirm() {
    _SwitchMicrophoneTest(false);
    CLoginLogic* login = TeaLoginLogic();
    if (m_nMicResult == 1) {
        if (login != nullptr) {
            login->SetMicrophoneId(IdText(m_audInput.GetCurDeviceId()));
        }
        _GoPage(2);
        _SwitchCameraTest(true);
    } else {
        if (login != nullptr) {
            login->SetMicrophoneId("");
        }
        _GoPage(3);
    }
}

void CDeviceCheckDlgTea::OnMicrophoneSelChange(SOUI::EventArgs* evt) {
    int index = static_cast<SOUI::EventCBSelChange*>(evt)->nCurSel;
    auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(FindChildByName(L"microphone_combox"));
    if (m_nCurPage != 1 || combo == nullptr || index < 0 || index == m_nMicIndex) {
        return;
    }
    m_audInput.SetRecordingTest(m_hWnd, false);
    std::wstring name, id;
    if (m_audInput.GetDevice(static_cast<int>(combo->GetItemData(index)), name, id)) {
        m_audInput.SetCurDevice(id.c_str());
    }
    m_audInput.SetRecordingTest(m_hWnd, true);
}

HWND CDeviceCheckDlgTea::_PreviewView() {
    auto* preview = SOUI::sobj_cast<SOUI::SRealWnd>(FindChildByName(L"videoPreview"));
    return preview != nullptr ? preview->GetRealHwnd() : nullptr;
}

void CDeviceCheckDlgTea::_SwitchCameraTest(bool on) {
    if (SOUI::SWindow* preview = FindChildByName(L"videoPreview")) {
        preview->SetVisible(on ? TRUE : FALSE, TRUE);
    }
    m_camera.SetCameraTest(_PreviewView(), on);
}

void CDeviceCheckDlgTea::OnCameraSelChange(SOUI::EventArgs* evt) {
    int index = static_cast<SOUI::EventCBSelChange*>(evt)->nCurSel;
    auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(FindChildByName(L"camera_combox"));
    if (m_nCurPage != 2 || combo == nullptr || index < 0 || index == m_nCameraIndex) {
        return;
    }
    m_camera.SetCameraTest(_PreviewView(), false);
    std::wstring name, id;
    if (m_camera.GetDevice(static_cast<int>(combo->GetItemData(index)), name, id)) {
        m_camera.SetCurDevice(id.c_str());
    }
    m_camera.SetCameraTest(_PreviewView(), true);
}

void CDeviceCheckDlgTea::OnBtnCameraSuccess() {
    _SwitchCameraTest(false);
    if (m_nCameraIndex >= 0) {
        m_nCameraResult = 1;
        if (CLoginLogic* login = TeaLoginLogic()) {
            login->SetCameraId(IdText(m_camera.GetCurDeviceId()));
        }
    }
    _GoPage(3);
}

void CDeviceCheckDlgTea::OnBtnCameraFail() {
    _SwitchCameraTest(false);
    if (CLoginLogic* login = TeaLoginLogic()) {
        login->SetCameraId("");
    }
    m_nCameraResult = 2;
    _GoPage(3);
}

void CDeviceCheckDlgTea::OnBtnEndOver() {
    m_nOverall = m_nSpeakerResult == 1 && m_nMicResult == 1 && m_nCameraResult == 1 ? 1 : 0;
    if (CLoginLogic* login = TeaLoginLogic()) {
        login->SetDeviceChecked(m_nOverall == 1);
        login->SaveConfig();
    }
    EndDialog(m_nOverall == 1 ? 1 : 2);
}
