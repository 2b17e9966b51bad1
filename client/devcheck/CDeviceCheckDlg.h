// The student's device check: speakers, microphone (speech recognition),
// camera (face detection) and network, one page after another, then a
// summary that is stored in the client configuration and reported to the
// service when the dialog closes.
//
// The recognition library calls back on its worker threads; the callbacks
// only post what they found (a greeting heard; an error code and a face
// count) to the dialog window, so a result that comes after the window has
// gone reaches nothing. Closing clears both callbacks, which waits for a
// delivery in progress.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "CAgoraAudInputManager.h"
#include "CAgoraCameraManager.h"
#include "CAgoraPlayoutManager.h"
#include "IntelligencePlugin.h"
#include "SComboBox.h"
#include "SHostDialog.h"
#include "SystemUsageSampler.h"

class CCameraCoverWnd;
class CDeviceCoverDlg;

namespace SOUI {
class STabCtrl;
class SRadioBox;
class SProgress;
}  // namespace SOUI

// One checked device: what the end page shows and the report sends.
struct DeviceCheckResult {
    std::wstring deviceName;
    std::wstring resultText;
    std::wstring statusText;  // replaces the default status word when set
    std::wstring adviceText;  // the report's "desc"
    BYTE state = 0;           // 0 not checked, 1 passed, 2 failed
    SOUI::SWindow* statusWnd = nullptr;
    SOUI::SWindow* descWnd = nullptr;
};

class CDeviceCheckDlg : public SOUI::SHostDialog, public IFaceCallBack, public ISpeechCallBack {
public:
    enum {
        kMsgConfigReady = 1203,
        kMsgRecognizeDone = 1204,
        // The recognition results, posted by the worker threads.
        kMsgSpeechResult = WM_APP + 46,  // wParam: 1 when the greeting was heard
        kMsgFaceResult = WM_APP + 47,    // wParam: error code, lParam: face count
        kMsgVolumeIndication = 1544,
        kMsgLastmileQuality = 1569,
        kMsgAudioEffectFinished = 1570,
    };
    enum {
        kTimerMicPassed = 10102,
        kTimerFacePassed = 10103,
        kTimerFaceCountDown = 10110,
        kTimerRecordCountDown = 10111,
        kTimerNetProgress = 10112,
        kTimerSpeakerConfirmed = 10120,
    };
    enum { kSlotNetwork = 0, kSlotSpeaker = 1, kSlotMicrophone = 2, kSlotCamera = 3 };

    CDeviceCheckDlg();
    ~CDeviceCheckDlg() override;

    // Recognition library worker threads.
    void OnSpeechResult(bool success, const char* text) override;
    void OnFaceResult(int errorCode, int faceCount, int left, int top, int height, int width) override;

    // Whether a recognised text holds the greeting ("您好" or "你好").
    static bool HasGreeting(const char* text);
    // Shortens a device name to fit `width` pixels of the list's font.
    static std::wstring _FitDeviceName(const std::wstring& text, int width);

    // The report's JSON text (UTF-8).
    std::string _BuildReport();
    const DeviceCheckResult& GetResult(int slot) const { return m_results[slot]; }
    int GetOverallResult() const { return m_nOverall; }
    CDeviceCoverDlg* GetTipWnd() const { return m_pTipWnd.get(); }
    CCameraCoverWnd* GetCameraCover() const { return m_pCameraCover; }

    // Message handlers.
    BOOL OnInitDialog(HWND hFocus, LPARAM lParam);
    void OnTimer(UINT_PTR timerId);
    void OnClose();
    LRESULT OnWindowPosChanging(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnConfigReady(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnRecognizeDone(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSpeechResultMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnFaceResultMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnLastmileQuality(int quality);

    // Command events.
    void OnBtnClose();
    void OnBtnDoCheck();
    void OnBtnSpeakerOk();
    void OnBtnSpeakerNo();
    void OnBtnRecord();
    void OnBtnMicNo();
    void OnBtnMicRetry();
    void OnBtnCameraNo();
    void OnBtnCameraRetry();
    void OnBtnCheckResult();
    void OnBtnOkEnd();
    void OnBtnErrorEnd();
    void OnBtnReload();
    void OnRendTypeD2D() { OnRenderTypeChange(L"rdRendTypeD2D"); }
    void OnRendTypeD3D() { OnRenderTypeChange(L"rdRendTypeD3D"); }
    void OnRendTypeGDI() { OnRenderTypeChange(L"rdRendTypeGDI"); }
    void OnRenderTypeChange(const wchar_t* radio);
    void OnSpeakerSelChange(SOUI::EventArgs* evt);
    void OnMicrophoneSelChange(SOUI::EventArgs* evt);
    void OnCameraSelChange(SOUI::EventArgs* evt);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_NAME_COMMAND(L"btn_docheck", OnBtnDoCheck)
    EVENT_NAME_COMMAND(L"btn_device_speaker_ok", OnBtnSpeakerOk)
    EVENT_NAME_COMMAND(L"btn_device_speaker_no", OnBtnSpeakerNo)
    EVENT_NAME_COMMAND(L"btn_device_speaker_open", _Nothing)
    EVENT_NAME_COMMAND(L"btn_device_microphone_open", OnBtnRecord)
    EVENT_NAME_COMMAND(L"btn_device_mic_no", OnBtnMicNo)
    EVENT_NAME_COMMAND(L"btn_device_mic_ok", OnBtnMicRetry)
    EVENT_NAME_COMMAND(L"btn_device_camera_no", OnBtnCameraNo)
    EVENT_NAME_COMMAND(L"btn_device_camera_retry", OnBtnCameraRetry)
    EVENT_NAME_COMMAND(L"check_result", OnBtnCheckResult)
    EVENT_NAME_COMMAND(L"btn_deviceOkEnd", OnBtnOkEnd)
    EVENT_NAME_COMMAND(L"btn_deviceErrorEnd", OnBtnErrorEnd)
    EVENT_NAME_COMMAND(L"device_btn_reload", OnBtnReload)
    EVENT_NAME_COMMAND(L"rdRendTypeD2D", OnRendTypeD2D)
    EVENT_NAME_COMMAND(L"rdRendTypeD3D", OnRendTypeD3D)
    EVENT_NAME_COMMAND(L"rdRendTypeGDI", OnRendTypeGDI)
    EVENT_NAME_HANDLER(L"speak_combox", SOUI::EVT_CB_SELCHANGE, OnSpeakerSelChange)
    EVENT_NAME_HANDLER(L"Microphone_combox", SOUI::EVT_CB_SELCHANGE, OnMicrophoneSelChange)
    EVENT_NAME_HANDLER(L"camera_combox", SOUI::EVT_CB_SELCHANGE, OnCameraSelChange)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CDeviceCheckDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    MSG_WM_CLOSE(OnClose)
    MESSAGE_HANDLER_EX(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
    MESSAGE_HANDLER_EX(kMsgConfigReady, OnConfigReady)
    MESSAGE_HANDLER_EX(kMsgRecognizeDone, OnRecognizeDone)
    MESSAGE_HANDLER_EX(kMsgSpeechResult, OnSpeechResultMsg)
    MESSAGE_HANDLER_EX(kMsgFaceResult, OnFaceResultMsg)
    if (uMsg >= 1537 && uMsg <= 1570) {
        SetMsgHandled(TRUE);
        lResult = OnEngineEvent(uMsg, wParam, lParam);
        return TRUE;
    }
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    void _Nothing() {}
    // Pages.
    void _GoPage(int page);
    void _StopCurPage();
    void _RequestConfig();
    void _ClearConfigState();
    void _RestartCheck();
    void _CheckSpeaker();
    void _OnSpeakerConfirmed();
    void _CheckMicrophone();
    void _ResetMicrophoneTest();
    void _JoinTestChannel();
    void _OnRecordCountDown();
    void _RecordTestVoice(bool start);
    void _CheckCamera();
    void _ResetCameraTest();
    void _StartCameraPreview();
    void _OnFaceCountDown();
    void _InitRenderTypeRadios();
    void _ApplyRenderType(int type, bool check);
    void _CheckNetwork();
    void _ShowNetworkGrade();
    void _ShowCheckEnd();
    void _SendReport();

    // Result slots.
    void _ResetResult(int slot);
    void _SetResult(int slot, BYTE state, const std::wstring& text);
    void _SetResultDesc(int slot, const std::wstring& text);
    int _UpdateResultView(int slot);

    // Named children.
    SOUI::SWindow* _Child(const wchar_t* name);
    void _Show(const wchar_t* name, bool visible);
    bool _IsShown(const wchar_t* name);
    void _SetText(const wchar_t* name, const std::wstring& text);
    void _Enable(const wchar_t* name, bool enable);
    void _Animate(const wchar_t* name, bool on);
    void _MoveDown(const wchar_t* name, int pixels);
    // Any of the three device managers.
    template <class Manager>
    void _FillDeviceList(const wchar_t* comboName, Manager& manager, bool skipSameName);

    // Camera cover and preview placement.
    void _MakeOrPlaceCameraCover();
    void _ShiftCameraPanels(int amount);
    void _PlacePreviewWnd();
    void _PlaceTipWnd();
    HWND _PreviewView();
    HWND _PreviewHost();

    static std::wstring _Text(const wchar_t* resource);
    static std::string _DeviceCheckPath(const wchar_t* file);

    CCameraCoverWnd* m_pCameraCover = nullptr;
    std::unique_ptr<CDeviceCoverDlg> m_pTipWnd;
    SOUI::STabCtrl* m_pCheckCtrl = nullptr;
    SOUI::STabCtrl* m_pCheckProcess = nullptr;
    agora::rtc::IRtcEngine* m_pEngine = nullptr;
    CAgoraPlayoutManager m_playout;
    CAgoraAudInputManager m_audInput;
    CAgoraCameraManager m_camera;
    DeviceCheckResult m_results[4];
    int m_nFaceCountDown = 5;
    int m_nMicCountDown = 3;
    int m_nConfigReplies = 0;
    int m_nProgress = 0;
    int m_nMicSel = -1;
    int m_nCameraSel = -1;
    int m_nOverall = 0;
    int m_nFaceConfigOk = 0;
    int m_nSpeechConfigOk = 0;
    int m_bSpeakerMoved = 0;
    int m_bMicMoved = 0;
    int m_bCameraMoved = 0;
    int m_bFaceTimedOut = 0;
    SystemUsageSampler m_usage;
    // The window the worker threads post to; set before the callbacks are.
    std::atomic<HWND> m_hNotify{nullptr};
};
