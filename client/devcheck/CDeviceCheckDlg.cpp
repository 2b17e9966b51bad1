/*
 * Runs the device check as a tabbed dialog: speaker, microphone, camera and network pages, then an
 * end page with the results. The window first collects the two recognition configurations through
 * CWebRequest, and _RestartCheck starts the pages once both have succeeded. _GoPage selects a tab
 * and calls that page's start method, while _StopCurPage undoes what the selected page has
 * running, so it has to be called before the tab changes. Outcomes gather in m_results, which the
 * end page shows and the closing report sends. The recognition callbacks only post window
 * messages; the handlers of those messages and the timers move the pages on.
 */
#include "CDeviceCheckDlg.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "AgoraEventMessages.h"
#include "AgoraVideoFrameObserver.h"
#include "CAgoraEngine.h"
#include "CCameraCoverWnd.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CDeviceCheckData.h"
#include "CDeviceCoverDlg.h"
#include "CLoginLogic.h"
#include "CWebRequest.h"
#include "EnvConfig.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SGifPlayer.h"
#include "SProgress.h"
#include "SRealWnd.h"
#include "STabCtrl.h"
#include "SystemHelper.h"
#include "SystemInfo.h"

using KesWin32::Utf8ToWide;
using KesWin32::WideToUtf8;

namespace {

// Null while there is no control centre, and whatever the centre returns otherwise. Callers test
// the result, so the check also runs without a login object and then leaves the chosen devices
// unsaved.
CLoginLogic* LoginLogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

// Puts value in place of the first %s and leaves a text without one unchanged: "Using %s" with
// "USB Mic" gives "Using USB Mic". The value is inserted as it stands, so a percent sign in a
// device name has no effect.
std::wstring Format(const wchar_t* format, const std::wstring& value) {
    std::wstring text = format;
    size_t at = text.find(L"%s");
    if (at != std::wstring::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

// The engine's registration of the frame observer: null unregisters.
void RegisterFrameObserver(agora::rtc::IRtcEngine* engine, agora::media::IVideoFrameObserver* observer) {
    void* media = nullptr;
    // Any failure to get the media interface ends the call quietly, so the callers need not check
    // for an engine before they register or unregister.
    if (engine == nullptr || engine->queryInterface(agora::rtc::AGORA_IID_MEDIA_ENGINE, &media) != 0 ||
        media == nullptr) {
        return;
    }
    auto* mediaEngine = static_cast<agora::media::IMediaEngine*>(media);
    mediaEngine->registerVideoFrameObserver(observer);
    // Gives back the interface that queryInterface handed out; each path that got one has to
    // release it.
    mediaEngine->release();
}

}  // namespace

CDeviceCheckDlg::CDeviceCheckDlg() : SOUI::SHostDialog(L"LAYOUT:XML_DEVICE_CHECK") {}

// The tip window is destroyed here if it still exists, and the three device managers are closed.
// The camera cover is not handled here: OnClose destroys and deletes it.
CDeviceCheckDlg::~CDeviceCheckDlg() {
    if (m_pTipWnd && m_pTipWnd->IsWindow()) {
        m_pTipWnd->DestroyWindow();
    }
    m_camera.Close();
    m_audInput.Close();
    m_playout.Close();
}

// ---- text helpers -------------------------------------------------------------

std::wstring CDeviceCheckDlg::_Text(const wchar_t* resource) {
    if (resource == nullptr) {
        return std::wstring();
    }
    return std::wstring(SOUI::SApplication::ResolveText(resource).c_str());
}

// The folder ends in a separator, so the file name is simply appended. The result is UTF-8, the
// form that the speech plug-in's char interface gets in _RecordTestVoice.
std::string CDeviceCheckDlg::_DeviceCheckPath(const wchar_t* file) {
    return WideToUtf8(CDeviceCheckData::GetInstance()->GetDeviceCheckDir() + file);
}

// True when either form of the greeting stands anywhere in the recognised text, so words before or
// after it do no harm. Null counts as no greeting. It uses no members, which lets OnSpeechResult
// call it outside the window's message handlers.
bool CDeviceCheckDlg::HasGreeting(const char* text) {
    if (text == nullptr) {
        return false;
    }
    std::wstring wide = Utf8ToWide(text);
    return wide.find(L"您好") != std::wstring::npos || wide.find(L"你好") != std::wstring::npos;
}

// Shortens a device name to a pixel width, measured in a fixed 16-pixel Tahoma. The part from the
// last slash on is kept whole if more than 20 pixels remain for the front; otherwise the whole
// text is cut from its end. With width 200 and a tail of 150, the front is cut to 50; with a tail
// of 190 only 10 remain, so the end goes. The dots are added after measuring and come on top of
// the width.
std::wstring CDeviceCheckDlg::_FitDeviceName(const std::wstring& text, int width) {
    HDC dc = GetDC(nullptr);
    LOGFONTW font;
    memset(&font, 0, sizeof(font));
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    font.lfPitchAndFamily = FF_SWISS;
    wcscpy(font.lfFaceName, L"Tahoma");
    HFONT hFont = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, hFont);
    auto measure = [dc](const std::wstring& part) {
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, part.c_str(), static_cast<int>(part.size()), &size);
        return static_cast<int>(size.cx);
    };
    // Shortens from the end one character at a time until it fits.
    auto shorten = [&measure](std::wstring part, int room, bool& cut) {
        cut = false;
        while (!part.empty() && measure(part) > room) {
            part.pop_back();
            cut = true;
        }
        return part;
    };
    std::wstring result;
    size_t slash = text.find_last_of(L"\\/");
    // The slash stays with the tail. Without a slash the whole text is the tail and rest is empty,
    // so in the first branch below nothing is cut and the text comes back as it was.
    std::wstring tail = slash == std::wstring::npos ? text : text.substr(slash);
    std::wstring rest = slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
    int room = width - measure(tail);
    bool cut = false;
    if (room > 20) {
        std::wstring fitted = shorten(rest, room, cut);
        result = cut ? fitted + L"..." + tail : text;
    } else {
        std::wstring fitted = shorten(text, width, cut);
        result = cut ? fitted + L"..." : fitted;
    }
    // The old font goes back into the device context before the new one is deleted, because a GDI
    // font must not be deleted while it is selected.
    if (old != nullptr) {
        SelectObject(dc, old);
    }
    DeleteObject(hFont);
    ReleaseDC(nullptr, dc);
    return result;
}

// ---- named children -----------------------------------------------------------

SOUI::SWindow* CDeviceCheckDlg::_Child(const wchar_t* name) {
    return FindChildByName(name);
}

// Like the other named helpers here, it ignores a name that the layout does not have, so the pages
// can switch long lists of children without checking each.
void CDeviceCheckDlg::_Show(const wchar_t* name, bool visible) {
    if (SOUI::SWindow* child = _Child(name)) {
        child->SetVisible(visible ? TRUE : FALSE, TRUE);
    }
}

// A child that does not exist counts as hidden.
bool CDeviceCheckDlg::_IsShown(const wchar_t* name) {
    SOUI::SWindow* child = _Child(name);
    return child != nullptr && child->IsVisible();
}

void CDeviceCheckDlg::_SetText(const wchar_t* name, const std::wstring& text) {
    if (SOUI::SWindow* child = _Child(name)) {
        child->SetWindowText(text.c_str());
    }
}

void CDeviceCheckDlg::_Enable(const wchar_t* name, bool enable) {
    if (SOUI::SWindow* child = _Child(name)) {
        child->EnableWindow(enable ? TRUE : FALSE, TRUE);
    }
}

void CDeviceCheckDlg::_Animate(const wchar_t* name, bool on) {
    // A stopped player rests on its first frame until it is started again.
    auto* player = SOUI::sobj_cast<SOUI::SGifPlayer>(_Child(name));
    if (player != nullptr) {
        if (on) {
            player->Start();
        } else {
            player->Stop();
        }
    }
}

// Shifts a child by a relative amount, and a negative one moves it up. Repeated calls add up, so
// the pages keep flags such as m_bSpeakerMoved to move a panel once and back once.
void CDeviceCheckDlg::_MoveDown(const wchar_t* name, int pixels) {
    if (SOUI::SWindow* child = _Child(name)) {
        SOUI::CRect rc = child->GetWindowRect();
        rc.top += pixels;
        rc.bottom += pixels;
        child->Move(rc);
    }
}

// Fills a combo box from any manager that has GetDeviceCount and GetDevice. Content from an
// earlier visit is dropped first, and devices that cannot be read are left out.
template <class Manager>
void CDeviceCheckDlg::_FillDeviceList(const wchar_t* comboName, Manager& manager, bool skipSameName) {
    auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(_Child(comboName));
    if (combo == nullptr) {
        return;
    }
    if (combo->GetCount() > 0) {
        combo->ResetContent();
    }
    int width = combo->GetClientRect().Width() - 50;
    int count = manager.GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        std::wstring name, id;
        if (!manager.GetDevice(i, name, id)) {
            continue;
        }
        std::wstring entry = L" " + _FitDeviceName(name, width);
        // Compares the shortened entries, the text the user would see, so two devices whose names
        // become equal by shortening also appear once.
        if (skipSameName && combo->FindString(entry.c_str()) >= 0) {
            continue;
        }
        // The last argument stores the device's index as item data, because rows and device
        // indexes part ways once an entry is skipped. With devices A, A and B the second A is left
        // out and B still carries 2. The selection handlers therefore look up the device by
        // GetItemData and not by row.
        combo->InsertItem(i, entry.c_str(), 0, i);
    }
}

// ---- start --------------------------------------------------------------------

BOOL CDeviceCheckDlg::OnInitDialog(HWND, LPARAM) {
    // The engine wrapper is obtained with the application id before the raw engine pointer is
    // asked for. That pointer may be null, and its users in this class check it or pass it on to
    // RegisterFrameObserver, which does.
    std::wstring appId = Utf8ToWide(g_EnvConfig.strSecondAppId);
    CAgoraEngine* engine = CAgoraEngine::GetInstance(appId.c_str());
    m_pEngine = CAgoraEngine::GetRtcEngine();
    if (m_pEngine != nullptr) {
        m_pEngine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING);
    }
    engine->EnableVideo(true);
    engine->SetClientRole(1);

    m_pCheckCtrl = SOUI::sobj_cast<SOUI::STabCtrl>(_Child(L"checkCtrl"));
    m_pCheckProcess = SOUI::sobj_cast<SOUI::STabCtrl>(_Child(L"checkProcess"));

    m_pTipWnd.reset(new CDeviceCoverDlg());
    if (m_pTipWnd->Create(m_hWnd, WS_POPUP, 0, 0, 0, 0, 0) != nullptr) {
        m_pTipWnd->ShowWindow(SW_SHOW);
        m_pTipWnd->SendMessage(WM_INITDIALOG);
        m_pTipWnd->SetOwnerWnd(m_hWnd);
        _PlaceTipWnd();
    }

    engine->SetNotifyWnd(m_hWnd);
    _Show(L"btn_device_microphone_close", false);

    // Set before the callbacks are registered, since OnSpeechResult and OnFaceResult drop their
    // result while m_hNotify is null.
    m_hNotify = m_hWnd;
    IntelligenceSpeechPlugin::Init();
    IntelligenceSpeechPlugin::SetSpeechCallBack(this);
    IntelligenceFacePlugin::Init();
    IntelligenceFacePlugin::SetFaceCallBack(this);

    // The row number is the slot number: 0 network, 1 speaker, 2 microphone, 3 camera. The order
    // has to agree with the kSlot constants, or a result would appear beside the wrong device.
    static const wchar_t* const kStatus[4][2] = {{L"netStatus", L"netDes"},
                                                 {L"speakerStatus", L"speakerDes"},
                                                 {L"microphoneStatus", L"microphoneDes"},
                                                 {L"cameraStatus", L"camerDes"}};
    for (int slot = 0; slot < 4; ++slot) {
        // The child windows are looked up once and kept in the slots. _ResetResult clears the
        // texts and the state but leaves these pointers, so a restarted check can still draw its
        // results.
        m_results[slot].statusWnd = _Child(kStatus[slot][0]);
        m_results[slot].descWnd = _Child(kStatus[slot][1]);
    }

    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // From here on the configuration answers have a window to report to. This has to happen before
    // _RequestConfig, and OnClose takes the window out again.
    CDeviceCheckData::GetInstance()->SetNotifyWnd(m_hWnd);
    return 0;
}

// Lays the tip window over the dialog's whole rectangle. It is called at the start and on moves,
// because a popup does not follow the dialog by itself.
void CDeviceCheckDlg::_PlaceTipWnd() {
    if (!m_pTipWnd || !m_pTipWnd->IsWindow()) {
        return;
    }
    RECT rc;
    if (::GetWindowRect(m_hWnd, &rc)) {
        m_pTipWnd->SetWindowPos(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                SWP_NOOWNERZORDER);
    }
}

// The native window inside the preview placeholder, into which the camera test draws; null if the
// layout has no such child.
HWND CDeviceCheckDlg::_PreviewView() {
    auto* preview = SOUI::sobj_cast<SOUI::SRealWnd>(_Child(L"videoPreview"));
    return preview != nullptr ? preview->GetRealHwnd() : nullptr;
}

HWND CDeviceCheckDlg::_PreviewHost() {
    return _PreviewView();
}

void CDeviceCheckDlg::_PlacePreviewWnd() {
    SOUI::SWindow* preview = _Child(L"videoPreview");
    HWND host = _PreviewHost();
    if (preview == nullptr || host == nullptr) {
        return;
    }
    // The child's rectangle counts from the dialog's corner, while the host window is placed in
    // screen coordinates, so the dialog's own position is added to it below.
    SOUI::CRect rc = preview->GetWindowRect();
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    // Summed wide: the window may stand at the int limits, where another
    // process can place it.
    auto edge = [](LONG origin, LONG offset) {
        // The sum is made in 64 bits and then held within int: an origin of 2147483600 plus an
        // offset of 100 gives 2147483647 and does not wrap to a negative position.
        return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(origin) + offset,
                                                    std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
    };
    ::SetWindowPos(host, m_hWnd, edge(window.left, rc.left), edge(window.top, rc.top), rc.Width(),
                   rc.Height(), SWP_NOOWNERZORDER);
}

LRESULT CDeviceCheckDlg::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // Changes that carry SWP_NOMOVE, such as a mere change of stacking order, leave the preview
    // and the tip window where they are.
    if (pos != nullptr && (pos->flags & SWP_NOMOVE) == 0) {
        _PlacePreviewWnd();
        _PlaceTipWnd();
    }
    // Marked as not handled, so the message goes on to the host dialog's own processing.
    SetMsgHandled(FALSE);
    return 0;
}

// ---- engine events --------------------------------------------------------------

LRESULT CDeviceCheckDlg::OnEngineEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The quality message carries its value in wParam and returns before the release below. The
    // other messages pass through FreeAgoraEventRecord, because this window is their receiver and
    // has to give the record back even when it ignores the content.
    if (uMsg == kMsgLastmileQuality) {
        OnLastmileQuality(static_cast<int>(wParam));
        return 0;
    }
    // The volume reports and every other event record are not used here.
    FreeAgoraEventRecord(uMsg, wParam, lParam);
    return 0;
}

// ---- configuration --------------------------------------------------------------

void CDeviceCheckDlg::OnBtnDoCheck() {
    if (m_pCheckCtrl != nullptr) {
        m_pCheckCtrl->SetCurSel(1);
    }
    _RequestConfig();
}

// Sends both configuration requests side by side. Their answers come back as messages to the
// window stored in CDeviceCheckData and are counted in OnConfigReady, which also hides the loading
// animation.
void CDeviceCheckDlg::_RequestConfig() {
    _Show(L"device_loading", true);
    _Show(L"device_net_error", false);
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center != nullptr ? center->GetWebRequest() : nullptr;
    CDataCenter* data = center != nullptr ? center->GetDataCenter() : nullptr;
    if (web == nullptr || data == nullptr) {
        return;
    }
    int role = LoginLogic() != nullptr ? LoginLogic()->GetRole() : 0;
    std::wstring userKey = data->GetUserKeyText();
    web->Request_GetSpeechRecConfig(userKey.c_str(), role, data);
    web->Request_GetFaceRecConfig(userKey.c_str(), role, data);
}

// Waits for both answers, which may come in either order: wParam 1 is speech, 2 is face, and a
// non-zero lParam means success. If face arrives first with 1, the count is 1 and nothing is shown
// yet; if speech follows with 0, the count is 2 and the load error appears.
LRESULT CDeviceCheckDlg::OnConfigReady(UINT, WPARAM wParam, LPARAM lParam) {
    ++m_nConfigReplies;
    if (wParam == 1) {
        m_nSpeechConfigOk = static_cast<int>(lParam);
    } else if (wParam == 2) {
        m_nFaceConfigOk = static_cast<int>(lParam);
    }
    if (m_nConfigReplies < 2) {
        return 0;
    }
    // The pages, or the load error, take the place of the loading animation.
    _Show(L"device_loading", false);
    if (m_nSpeechConfigOk != 0 && m_nFaceConfigOk != 0) {
        CDeviceCheckData* record = CDeviceCheckData::GetInstance();
        // Both plug-ins get their configuration before the pages start, since the microphone and
        // camera pages depend on them.
        IntelligenceSpeechPlugin::SetSpeechConfigData(record->GetSpeechConfig().c_str());
        IntelligenceFacePlugin::SetFaceConfigData(record->GetFaceConfig().c_str());
        _RestartCheck();
    } else {
        _Show(L"device_net_error", true);
    }
    return 0;
}

// Has to run before the requests are repeated. After a failed load the count stands at 2, so
// without this the first new answer would be judged at once, together with the old result of the
// other one.
void CDeviceCheckDlg::_ClearConfigState() {
    m_nConfigReplies = 0;
    m_nSpeechConfigOk = 0;
    m_nFaceConfigOk = 0;
}

void CDeviceCheckDlg::OnBtnReload() {
    _ClearConfigState();
    _RequestConfig();
}

// ---- pages ------------------------------------------------------------------------

void CDeviceCheckDlg::_GoPage(int page) {
    // Shows a page and starts its check. Page 0 and unknown numbers only change the tab. It does
    // not stop the page being left; a caller that has something running calls _StopCurPage first.
    // A page that finds no device calls this again with 5 from within its own start, so such a
    // branch must do nothing more afterwards.
    Loglane::InfoLog("CDeviceCheckDlg::_GoPage(cPage[%d])", page);
    if (m_pCheckProcess != nullptr) {
        m_pCheckProcess->SetCurSel(page);
    }
    switch (page) {
        case 1:
            _CheckSpeaker();
            break;
        case 2:
            _CheckMicrophone();
            break;
        case 3:
            _CheckCamera();
            break;
        case 4:
            _CheckNetwork();
            break;
        case 5:
            _ShowCheckEnd();
            break;
        default:
            break;
    }
    ::SetFocus(m_hWnd);
}

// Clears the four slots before the first page, so that a device not reached in this round shows as
// unchecked and does not keep its result from the round before.
void CDeviceCheckDlg::_RestartCheck() {
    for (int slot = 0; slot < 4; ++slot) {
        _ResetResult(slot);
    }
    _GoPage(1);
}

// Decides by the tab that is selected now, so it must run before _GoPage; after it, the wrong page
// would be stopped. The shifts mirror those of the page starts, for example 30 pixels down and -30
// back, and the flags keep the way back from being taken twice.
void CDeviceCheckDlg::_StopCurPage() {
    int page = m_pCheckProcess != nullptr ? m_pCheckProcess->GetCurSel() : 0;
    switch (page) {
        case 1:
            if (m_bSpeakerMoved) {
                _MoveDown(L"speaker_gif", -30);
                m_bSpeakerMoved = 0;
            }
            m_playout.PlayCheckSound(false);
            break;
        case 2:
            // Forgets the chosen row, so the next visit to the page asks for a microphone again. A
            // retry must keep the row and therefore does not come through here.
            m_nMicSel = -1;
            if (m_bMicMoved) {
                _MoveDown(L"mic_window", -40);
                m_bMicMoved = 0;
            }
            CAgoraEngine::GetInstance()->LeaveChannel();
            break;
        case 3:
            m_nCameraSel = -1;
            m_bFaceTimedOut = 0;
            if (m_bCameraMoved) {
                _ShiftCameraPanels(-20);
                m_bCameraMoved = 0;
            }
            if (m_pCameraCover != nullptr) {
                m_pCameraCover->ShowWindow(SW_HIDE);
            }
            IntelligenceFacePlugin::Reset();
            // Leaves the channel joined on the microphone page, which stays joined when the
            // microphone test passes and the camera page follows.
            CAgoraEngine::GetInstance()->LeaveChannel();
            break;
        case 4:
            CAgoraEngine::GetInstance()->EnableLastmileTest(false);
            break;
        default:
            break;
    }
}

// ---- result slots -------------------------------------------------------------------

void CDeviceCheckDlg::_ResetResult(int slot) {
    DeviceCheckResult& result = m_results[slot];
    result.deviceName.clear();
    result.resultText.clear();
    result.statusText.clear();
    result.adviceText.clear();
    result.state = 0;
    _UpdateResultView(slot);
}

void CDeviceCheckDlg::_SetResult(int slot, BYTE state, const std::wstring& text) {
    m_results[slot].state = state;
    m_results[slot].resultText = text;
}

// The advice text is not shown on the end page; it goes into the report as "desc". _SetResult
// leaves it alone, so the two can be set in either order.
void CDeviceCheckDlg::_SetResultDesc(int slot, const std::wstring& text) {
    m_results[slot].adviceText = text;
}

// Draws one slot and returns 1 only for a passed check. On success the device name goes before the
// result text: with the name "USB Mic" the formatted name is shown even if a result text is set.
// On failure the name is not used. A status text set for the slot, as the network check does,
// replaces the general one.
int CDeviceCheckDlg::_UpdateResultView(int slot) {
    DeviceCheckResult& result = m_results[slot];
    const wchar_t* cls = L"kes_device_status_notcheck";
    std::wstring status, desc;
    if (result.state == 1) {
        cls = L"kes_device_status_ok";
        status = result.statusText.empty() ? _Text(L"@string/device_status_ok") : result.statusText;
        if (!result.deviceName.empty()) {
            desc = Format(_Text(L"@string/device_result_ok_format").c_str(), result.deviceName);
        } else if (!result.resultText.empty()) {
            desc = result.resultText;
        } else {
            desc = _Text(L"@string/device_result_ok");
        }
    } else if (result.state == 2) {
        cls = L"kes_device_status_error";
        status = result.statusText.empty() ? _Text(L"@string/device_status_error") : result.statusText;
        desc = result.resultText.empty() ? _Text(L"@string/device_result_error") : result.resultText;
    } else {
        status = _Text(L"@string/device_status_nocheck");
        desc = _Text(L"@string/device_result_nocheck");
    }
    if (result.statusWnd != nullptr) {
        result.statusWnd->SetAttribute(L"class", cls);
        result.statusWnd->SetWindowText((L"(" + status + L")").c_str());
    }
    if (result.descWnd != nullptr) {
        result.descWnd->SetWindowText(desc.c_str());
    }
    return result.state == 1 ? 1 : 0;
}

// ---- speaker --------------------------------------------------------------------

void CDeviceCheckDlg::_CheckSpeaker() {
    // The first page takes the start sample of the processor usage and _SendReport takes the end
    // sample, so the reported load covers the check. A restarted check takes a new start sample.
    m_usage.TakeStartSample();
    _SetText(L"captionCheckTitle", L"耳机/扬声器检测");
    _SetText(L"speaker_combox_defaut", L"请选择播放设备");
    _ResetResult(kSlotSpeaker);
    m_playout.Close();  // a page started again lists the devices afresh
    m_playout.Create(m_pEngine);
    _Show(L"gifdevicespeakercenter", true);
    _Show(L"speaker_right", false);
    _Animate(L"speaker_right", false);
    _Show(L"btn_device_speaker_open", false);
    _Show(L"speaker_combox_defaut", true);
    int count = m_playout.GetDeviceCount();
    // With a single speaker there is nothing to choose: the test sound starts at once, the list is
    // hidden and the animation moves 30 pixels down. The flag stops a second shift when the page
    // starts again without having been stopped.
    if (count == 1) {
        std::wstring name, id;
        m_playout.GetDevice(0, name, id);
        m_playout.PlayCheckSound(true);
        _Show(L"speaker_combox_defaut", false);
        _Show(L"speak_combox", false);
        if (!m_bSpeakerMoved) {
            _MoveDown(L"speaker_gif", 30);
            m_bSpeakerMoved = 1;
        }
        m_results[kSlotSpeaker].deviceName = name;
    } else if (count == 0) {
        // The result is stored before the jump to page 5, because the end page reads the slots as
        // soon as it opens.
        _SetResult(kSlotSpeaker, 2, _Text(L"@string/device_result_nospeaker"));
        _SetResultDesc(kSlotSpeaker, _Text(L"@string/device_post_no_speak"));
        _GoPage(5);
    } else {
        // With several speakers the answer buttons stay hidden until OnSpeakerSelChange has a
        // device playing, so the user cannot judge a sound that was not played.
        _Show(L"btn_device_speaker_no", false);
        _Show(L"btn_device_speaker_ok", false);
        _Show(L"speaker_combox_defaut", true);
        _Show(L"speak_combox", true);
        _FillDeviceList(L"speak_combox", m_playout, false);
    }
}

// The device is made current before the sound starts, so the sound comes from the one just chosen.
// The combo box's own text is emptied, because the name is shown by the separate label over it.
void CDeviceCheckDlg::OnSpeakerSelChange(SOUI::EventArgs* evt) {
    int index = static_cast<SOUI::EventCBSelChange*>(evt)->nCurSel;
    auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(_Child(L"speak_combox"));
    if (index < 0 || combo == nullptr) {
        return;
    }
    _Show(L"btn_device_speaker_no", true);
    _Show(L"btn_device_speaker_ok", true);
    std::wstring name, id;
    // The row's item data is the index in the manager's list, set in _FillDeviceList.
    m_playout.GetDevice(static_cast<int>(combo->GetItemData(index)), name, id);
    m_playout.SetCurDevice(id.c_str());
    m_playout.PlayCheckSound(true);
    m_results[kSlotSpeaker].deviceName = name;
    combo->SetWindowText(L"");
    _SetText(L"speaker_combox_defaut", name);
}

void CDeviceCheckDlg::OnBtnSpeakerOk() {
    _Show(L"gifdevicespeakercenter", false);
    _Show(L"speaker_right", true);
    _Animate(L"speaker_right", true);
    std::string id = WideToUtf8(m_playout.GetCurDeviceId());
    if (CLoginLogic* login = LoginLogic()) {
        login->SetSpeakerId(id);
    }
    Loglane::InfoLog("set speaker device");
    Loglane::InfoLog("%s", id.c_str());
    // Leaves the success animation on screen for 1.6 seconds before _OnSpeakerConfirmed goes on.
    // The test sound is not stopped until then.
    SetTimer(kTimerSpeakerConfirmed, 1600);
}

void CDeviceCheckDlg::_OnSpeakerConfirmed() {
    // A window timer repeats until it is killed, so this comes first; otherwise the page would be
    // switched again every 1.6 seconds.
    KillTimer(kTimerSpeakerConfirmed);
    _SetResult(kSlotSpeaker, 1, _Text(L"@string/device_tips_speakerok"));
    _StopCurPage();
    _GoPage(2);
}

void CDeviceCheckDlg::OnBtnSpeakerNo() {
    _SetResult(kSlotSpeaker, 2, _Text(L"@string/device_result_speakererror"));
    _SetResultDesc(kSlotSpeaker, _Text(L"@string/device_post_speak_no_voice"));
    _StopCurPage();
    _GoPage(5);
}

// ---- microphone -------------------------------------------------------------------

void CDeviceCheckDlg::_CheckMicrophone() {
    _Animate(L"gifdevicemicrophoneleft", false);
    _Animate(L"gifdevicemicrophoneright", false);
    _SetText(L"captionCheckTitle", L"麦克风检测");
    // Brings the page back to its starting look and hides the optional parts. The branches below
    // then show just those that fit the number of microphones, so this must come before them.
    _ResetMicrophoneTest();
    _JoinTestChannel();
    _ResetResult(kSlotMicrophone);
    m_audInput.Close();  // a page started again lists the devices afresh
    m_audInput.Create(m_pEngine);
    int count = m_audInput.GetDeviceCount();
    if (count == 1) {
        std::wstring name, id;
        m_audInput.GetDevice(0, name, id);
        m_results[kSlotMicrophone].deviceName = name;
        _Show(L"device_recording", true);
        _Enable(L"btn_device_microphone_open", true);
        if (!m_bMicMoved) {
            _MoveDown(L"mic_window", 40);
            m_bMicMoved = 1;
        }
    } else if (count == 0) {
        _SetResult(kSlotMicrophone, 2, _Text(L"@string/device_result_nomic"));
        _SetResultDesc(kSlotMicrophone, _Text(L"@string/device_post_no_microphone"));
        _GoPage(5);
    } else {
        _Enable(L"btn_device_microphone_open", false);
        _FillDeviceList(L"Microphone_combox", m_audInput, true);
        if (auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(_Child(L"Microphone_combox"))) {
            // m_nMicSel outlives a retry, so the row chosen before is selected again. A negative
            // value means that nothing has been chosen, and the record button then stays disabled
            // until OnMicrophoneSelChange.
            combo->SetCurSel(m_nMicSel < combo->GetCount() ? m_nMicSel : -1);
        }
        if (m_nMicSel < 0) {
            _SetText(L"Microphone_text", L"请选择麦克风");
        } else {
            _Show(L"device_recording", true);
            _Enable(L"btn_device_microphone_open", true);
        }
        _Show(L"Microphone_text", true);
        _Show(L"Microphone_combox", true);
    }
}

void CDeviceCheckDlg::_ResetMicrophoneTest() {
    // The counter ends a recording at -1, so it has to be set anew for each test. The label's "3s"
    // below matches the value that the first tick will write.
    m_nMicCountDown = 3;
    _Show(L"btn_device_microphone_open", true);
    _Show(L"microphoneCheckRecord", true);
    _SetText(L"microphoneCheckRecord", L"点击录音");
    _Show(L"mic_rec_right", false);
    _Animate(L"mic_rec_right", false);
    _Show(L"mic_rec_fail", false);
    _Show(L"microphoneRecord", false);
    _Show(L"microphoneRecordCountDown", false);
    _SetText(L"microphoneRecordCountDown", L"3s");
    for (const wchar_t* name :
         {L"Microphone_text", L"Microphone_combox", L"btn_device_mic_no", L"btn_device_mic_ok",
          L"device_speeching", L"mic_speech_cir", L"device_recording"}) {
        _Show(name, false);
    }
}

void CDeviceCheckDlg::_JoinTestChannel() {
    std::wstring appId = Utf8ToWide(g_EnvConfig.strSecondAppId);
    CAgoraEngine* engine = CAgoraEngine::GetInstance(appId.c_str());
    if (m_pEngine != nullptr) {
        m_pEngine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING);
    }
    engine->EnableAudio(true);
    engine->EnableVideo(false);
    engine->SetClientRole(1);
    wchar_t channel[32];
    // The channel is named after the current second. Held to 32 bits the number has at most 10
    // digits, so "ch_" and the number take up to 13 characters of the 32.
    swprintf(channel, 32, L"ch_%lu", static_cast<unsigned long>(static_cast<uint32_t>(time(nullptr))));
    engine->JoinChannel(channel, 0, nullptr);
}

void CDeviceCheckDlg::OnMicrophoneSelChange(SOUI::EventArgs* evt) {
    int index = static_cast<SOUI::EventCBSelChange*>(evt)->nCurSel;
    auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(_Child(L"Microphone_combox"));
    if (index < 0 || combo == nullptr) {
        return;
    }
    _Enable(L"btn_device_microphone_open", true);
    std::wstring name, id;
    m_audInput.GetDevice(static_cast<int>(combo->GetItemData(index)), name, id);
    m_audInput.SetCurDevice(id.c_str());
    m_results[kSlotMicrophone].deviceName = name;
    // While the failure notice is on screen the prompt to record stays hidden; the new device is
    // still taken over.
    if (!_IsShown(L"mic_rec_fail")) {
        _Show(L"device_recording", true);
    }
    combo->SetWindowText(L"");
    _SetText(L"Microphone_text", name);
    // Keeps the row and not the device index, because SetCurSel in _CheckMicrophone expects a row.
    m_nMicSel = index;
}

// Locks the record button and the device list for the length of the recording, so neither a second
// recording nor a change of device can come between. OnSpeechResultMsg opens the list again.
void CDeviceCheckDlg::OnBtnRecord() {
    SetTimer(kTimerRecordCountDown, 1000);
    _Animate(L"gifdevicemicrophoneleft", true);
    _Animate(L"gifdevicemicrophoneright", true);
    _Show(L"microphoneCheckRecord", false);
    _Show(L"microphoneRecord", true);
    _Show(L"microphoneRecordCountDown", true);
    _Show(L"device_recording", false);
    _Enable(L"btn_device_microphone_open", false);
    _Enable(L"Microphone_combox", false);
    _RecordTestVoice(true);
}

// Runs once a second after OnBtnRecord. With the counter at 3, the first three ticks write "3s",
// "2s" and "1s"; the fourth finds 0, kills the timer and ends the recording, which has then lasted
// about four seconds.
void CDeviceCheckDlg::_OnRecordCountDown() {
    if (m_nMicCountDown <= 0) {
        KillTimer(kTimerRecordCountDown);
        _Show(L"mic_speech_cir", true);
        _Show(L"device_speeching", true);
        _Show(L"btn_device_microphone_open", false);
        _Show(L"microphoneRecord", false);
        _Show(L"microphoneRecordCountDown", false);
        // The label changes to the recognising text before it is shown again, so the old prompt to
        // record does not flash up.
        _SetText(L"microphoneCheckRecord", L"正在识别");
        _Show(L"microphoneCheckRecord", true);
        _Animate(L"gifdevicemicrophoneleft", false);
        _Animate(L"gifdevicemicrophoneright", false);
        _RecordTestVoice(false);
    } else {
        _SetText(L"microphoneRecordCountDown", std::to_wstring(m_nMicCountDown) + L"s");
    }
    --m_nMicCountDown;
}

// Start records into a.wav. Stop ends the recording first and then passes a.wav and b.wav to the
// speech plug-in, so the file is not still being recorded when recognition is asked for. The
// answer comes through OnSpeechResult.
void CDeviceCheckDlg::_RecordTestVoice(bool start) {
    std::wstring source = Utf8ToWide(_DeviceCheckPath(L"a.wav"));
    if (start) {
        CAgoraEngine::GetInstance()->EnableAudioRecording(true, source.c_str());
        return;
    }
    if (m_pEngine == nullptr) {
        return;
    }
    CAgoraEngine::GetInstance()->EnableAudioRecording(false, nullptr);
    IntelligenceSpeechPlugin::SpeechRelay(_DeviceCheckPath(L"a.wav").c_str(),
                                          _DeviceCheckPath(L"b.wav").c_str());
}

void CDeviceCheckDlg::OnSpeechResult(bool success, const char* text) {
    // The outcome is cut down to 1 or 0 before posting, so the text pointer is not needed after
    // this call. A recognition that succeeds with other words than the greeting posts 0, like a
    // failed one.
    HWND window = m_hNotify.load();
    if (window != nullptr) {
        ::PostMessageW(window, kMsgSpeechResult, success && HasGreeting(text) ? 1 : 0, 0);
    }
}

// Puts the page into its passed or failed state on the window's thread. A pass saves the
// microphone's id and starts the way to the camera page; a failure stays here with two buttons for
// the user's decision.
LRESULT CDeviceCheckDlg::OnSpeechResultMsg(UINT, WPARAM wParam, LPARAM) {
    _Enable(L"Microphone_combox", true);
    _Show(L"microphoneRecord", false);
    _Show(L"microphoneRecordCountDown", false);
    _Show(L"btn_device_microphone_open", false);
    _Show(L"microphoneCheckRecord", true);
    _Show(L"mic_speech_cir", false);
    _Show(L"device_speeching", false);
    if (wParam != 0) {
        _Show(L"mic_rec_right", true);
        _Animate(L"mic_rec_right", true);
        _SetText(L"microphoneCheckRecord", L"识别成功");
        _SetResult(kSlotMicrophone, 1, _Text(L"@string/device_tips_havevoice"));
        std::string id = WideToUtf8(m_audInput.GetCurDeviceId());
        if (CLoginLogic* login = LoginLogic()) {
            login->SetMicrophoneId(id);
        }
        Loglane::InfoLog("set Mic device");
        Loglane::InfoLog("%s", id.c_str());
        PostMessage(kMsgRecognizeDone, 0, 0);
    } else {
        _Show(L"mic_rec_fail", true);
        _SetText(L"microphoneCheckRecord", L"识别失败");
        _Show(L"btn_device_mic_no", true);
        _Show(L"btn_device_mic_ok", true);
        _SetResultDesc(kSlotMicrophone, _Text(L"@string/device_post_microphone_rec_fail"));
        _SetResult(kSlotMicrophone, 2, _Text(L"@string/device_result_micerror"));
    }
    return 0;
}

// Delays the page change after a passed test so that the success picture can be seen: wParam 0
// waits 1.6 seconds for the microphone, 1 waits 2 seconds for the face. Killing the timer first
// makes the delay start afresh if one is already running.
LRESULT CDeviceCheckDlg::OnRecognizeDone(UINT, WPARAM wParam, LPARAM) {
    if (wParam == 0) {
        KillTimer(kTimerMicPassed);
        SetTimer(kTimerMicPassed, 1600);
    } else if (wParam == 1) {
        KillTimer(kTimerFacePassed);
        SetTimer(kTimerFacePassed, 2000);
    }
    return 0;
}

void CDeviceCheckDlg::OnBtnMicNo() {
    // Stopped while the microphone tab is still selected; after _GoPage(5) the channel would stay
    // joined. The advice text set by the failed recognition remains for the report.
    _StopCurPage();
    _SetResult(kSlotMicrophone, 2, _Text(L"@string/device_result_micerror"));
    _GoPage(5);
}

void CDeviceCheckDlg::OnBtnMicRetry() {
    // Takes back the panel's shift by hand. _StopCurPage would do that too, but it would also
    // forget the chosen microphone.
    if (m_bMicMoved) {
        _MoveDown(L"mic_window", -40);
        m_bMicMoved = 0;
    }
    _GoPage(2);
}

// ---- camera ---------------------------------------------------------------------------

void CDeviceCheckDlg::_CheckCamera() {
    _SetText(L"captionCheckTitle", L"摄像头检测");
    _ResetResult(kSlotCamera);
    _InitRenderTypeRadios();
    _PlacePreviewWnd();
    _ResetCameraTest();
    m_camera.Close();  // a page started again lists the devices afresh
    m_camera.Create(m_pEngine);
    CAgoraEngine::GetInstance()->EnableVideo(true);
    int count = m_camera.GetDeviceCount();
    if (count == 1) {
        std::wstring name, id;
        m_camera.GetDevice(0, name, id);
        m_results[kSlotCamera].deviceName = name;
        if (!m_bCameraMoved) {
            // Shifting hides the cover window as it is placed anew, so it has to come before
            // _StartCameraPreview, which shows the cover.
            _ShiftCameraPanels(20);
            m_bCameraMoved = 1;
        }
        _StartCameraPreview();
    } else if (count == 0) {
        _SetResult(kSlotCamera, 2, _Text(L"@string/device_result_nocamera"));
        _SetResultDesc(kSlotCamera, _Text(L"@string/device_post_no_camera"));
        _GoPage(5);
    } else {
        _FillDeviceList(L"camera_combox", m_camera, true);
        if (auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(_Child(L"camera_combox"))) {
            combo->SetCurSel(m_nCameraSel < combo->GetCount() ? m_nCameraSel : -1);
        }
        // Until a camera is chosen, the cover shows its background over the empty preview. The
        // countdown does not start before _StartCameraPreview, so the user can take any time to
        // choose.
        if (m_nCameraSel == -1) {
            _SetText(L"camera_text", L"请选择摄像设备");
            if (m_pCameraCover != nullptr) {
                m_pCameraCover->ShowBackground();
                m_pCameraCover->ShowWindow(SW_SHOW);
            }
        }
        _Show(L"camera_text", true);
        _Show(L"camera_combox", true);
    }
}

void CDeviceCheckDlg::_ResetCameraTest() {
    // Opens the gate for new face results; while the flags of an earlier test were set,
    // OnFaceResultMsg would drop each of them.
    CDeviceCheckData::GetInstance()->ResetFaceCheck();
    m_nFaceCountDown = 5;
    // Called directly to write "5s" and bring the counter to 4. The timer's ticks then write "4s"
    // to "1s", and the fifth tick finds 0 and ends the test, five seconds after the preview
    // started.
    _OnFaceCountDown();
    for (const wchar_t* name :
         {L"face_rec_text", L"face_time_text", L"face_rec_right", L"face_rec_right_text", L"face_rec_lost",
          L"face_rec_lost_text", L"btn_device_camera_no", L"btn_device_camera_retry", L"camera_combox",
          L"camera_text", L"gif_device_carmea_suc"}) {
        _Show(name, false);
    }
    _Animate(L"face_rec_right", false);
    _Show(L"cramera_previewWnd", true);
    _MakeOrPlaceCameraCover();
}

// Creates the cover on first use and afterwards only places it. It always comes back hidden, so a
// caller that wants it visible has to show it. If creation fails the pointer stays null, which the
// other methods check. The object belongs to this class and is deleted in OnClose.
void CDeviceCheckDlg::_MakeOrPlaceCameraCover() {
    if (m_pCameraCover == nullptr) {
        m_pCameraCover = new CCameraCoverWnd();
        if (m_pCameraCover->Create(m_hWnd, WS_POPUP, 0, 0, 0, 0, 0) == nullptr) {
            delete m_pCameraCover;
            m_pCameraCover = nullptr;
            return;
        }
        m_pCameraCover->SendMessage(WM_INITDIALOG);
    }
    m_pCameraCover->ShowWindow(SW_HIDE);
    m_pCameraCover->SetChildVisible(L"device_carmea_bk", true);
    SOUI::SWindow* preview = _Child(L"videoPreview");
    if (preview == nullptr) {
        return;
    }
    SOUI::CRect rc = preview->GetWindowRect();
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    int left = window.left + rc.left - 2, top = window.top + rc.top - 1;
    // The cover overlaps the preview a little: for a preview at 100,100 with 400 by 300 pixels in
    // a window at 0,0 it stands at 98,99 with 405 by 301. Topmost followed by not topmost brings
    // it to the front without keeping it above other programs.
    m_pCameraCover->SetWindowPos(HWND_TOPMOST, left, top, rc.Width() + 5, rc.Height() + 1, SWP_NOOWNERZORDER);
    m_pCameraCover->SetWindowPos(HWND_NOTOPMOST, left, top, rc.Width() + 5, rc.Height() + 1,
                                 SWP_NOOWNERZORDER);
}

void CDeviceCheckDlg::_ShiftCameraPanels(int amount) {
    _MoveDown(L"cramera_previewWnd", amount);
    // The extra amounts change sign with the direction, so that a shift back cancels the shift
    // exactly. For 20 the result moves by 40 and the text by -40, for -20 by -40 and 40. With one
    // formula for both, -20 would give 0 and -80, and the panels would drift.
    if (amount > 0) {
        _MoveDown(L"cramera_result", amount + 20);
        _MoveDown(L"cramera_text_window", amount - 60);
    } else {
        _MoveDown(L"cramera_result", amount - 20);
        _MoveDown(L"cramera_text_window", amount + 60);
    }
    // The cover and the preview's native window do not move with the layout's children, so both
    // are placed again.
    _MakeOrPlaceCameraCover();
    _PlacePreviewWnd();
}

void CDeviceCheckDlg::OnCameraSelChange(SOUI::EventArgs* evt) {
    int index = static_cast<SOUI::EventCBSelChange*>(evt)->nCurSel;
    auto* combo = SOUI::sobj_cast<SOUI::SComboBox>(_Child(L"camera_combox"));
    if (index < 0 || combo == nullptr) {
        return;
    }
    std::wstring name, id;
    m_camera.GetDevice(static_cast<int>(combo->GetItemData(index)), name, id);
    m_camera.SetCurDevice(id.c_str());
    m_results[kSlotCamera].deviceName = name;
    m_nCameraSel = index;
    combo->SetWindowText(L"");
    _SetText(L"camera_text", name);
    // After a timeout a new choice is only stored, and the retry button starts the next test.
    // Otherwise the preview starts at once and the list is locked until a face is found or the
    // time runs out.
    if (!m_bFaceTimedOut) {
        _StartCameraPreview();
        _Enable(L"camera_combox", false);
    }
}

void CDeviceCheckDlg::_StartCameraPreview() {
    if (m_pEngine != nullptr) {
        m_pEngine->setVideoProfile(0, false);
    }
    // The observer is registered before the camera starts, so it can see the frames from the
    // beginning.
    RegisterFrameObserver(m_pEngine, AgoraVideoFrameObserver::GetInstance());
    if (CLoginLogic* login = LoginLogic()) {
        login->SetCameraId(WideToUtf8(m_camera.GetCurDeviceId()));
    }
    m_camera.SetCameraTest(_PreviewView(), true);
    _Show(L"previewWnd", true);
    _Show(L"videoPreview", true);
    if (m_pCameraCover != nullptr) {
        m_pCameraCover->ShowWindow(SW_SHOW);
        m_pCameraCover->ShowSearching();
    }
    // Kills a countdown left from an earlier start, so the first tick comes a full second from
    // now.
    KillTimer(kTimerFaceCountDown);
    SetTimer(kTimerFaceCountDown, 1000);
    _Show(L"face_rec_text", true);
    _Show(L"face_time_text", true);
}

void CDeviceCheckDlg::_OnFaceCountDown() {
    if (m_nFaceCountDown <= 0) {
        // Set first, so a face result that is still queued is ignored by OnFaceResultMsg and
        // cannot turn the timeout into a pass.
        CDeviceCheckData::GetInstance()->SetFaceCheckDone(true);
        if (m_pCameraCover != nullptr) {
            m_pCameraCover->ShowFailed();
        }
        _Show(L"face_rec_text", false);
        _Show(L"face_time_text", false);
        for (const wchar_t* name :
             {L"face_rec_lost", L"face_rec_lost_text", L"btn_device_camera_no", L"btn_device_camera_retry"}) {
            _Show(name, true);
        }
        IntelligenceFacePlugin::Reset();
        _Show(L"cramera_previewWnd", false);
        if (m_pCameraCover != nullptr) {
            m_pCameraCover->ShowWindow(SW_HIDE);
        }
        // The page stays open after a timeout and the slot's state is not touched here. The flag
        // lets the user pick another camera without starting it, until OnBtnCameraRetry clears it.
        m_bFaceTimedOut = 1;
        _Enable(L"camera_combox", true);
        _SetResultDesc(kSlotCamera, _Text(L"@string/device_post_camera_rec_timeout"));
        KillTimer(kTimerFaceCountDown);
    } else {
        _SetText(L"face_time_text", std::to_wstring(m_nFaceCountDown) + L"s");
    }
    --m_nFaceCountDown;
}

void CDeviceCheckDlg::OnFaceResult(int errorCode, int faceCount, int, int, int, int) {
    // Touches no controls and hands the two numbers to the window's thread by message. The error
    // code goes through intptr_t, so that a negative one such as -1 comes out unchanged in
    // OnFaceResultMsg.
    HWND window = m_hNotify.load();
    if (window != nullptr) {
        ::PostMessageW(window, kMsgFaceResult, static_cast<WPARAM>(static_cast<intptr_t>(errorCode)),
                       static_cast<LPARAM>(faceCount));
    }
}

LRESULT CDeviceCheckDlg::OnFaceResultMsg(UINT, WPARAM wParam, LPARAM lParam) {
    CDeviceCheckData* record = CDeviceCheckData::GetInstance();
    // Several results may already be queued when the first one passes or the time runs out. The
    // first outcome stands and the later ones are dropped.
    if (record->IsFacePassed() || record->IsFaceCheckDone()) {
        return 0;
    }
    int errorCode = static_cast<int>(static_cast<intptr_t>(wParam));
    int faceCount = static_cast<int>(lParam);
    // A frame without a face only leaves an advice text. The countdown goes on, so a later frame
    // can still pass.
    if (errorCode != 0 || faceCount <= 0) {
        _SetResultDesc(kSlotCamera, _Text(L"@string/device_post_camera_rec_fail"));
        return 0;
    }
    m_nCameraSel = -1;
    record->SetFaceCheckDone(true);
    record->SetFacePassed(true);
    _Show(L"face_rec_text", false);
    _Show(L"face_time_text", false);
    _Show(L"face_rec_right", true);
    _Animate(L"face_rec_right", true);
    _Show(L"face_rec_right_text", true);
    _SetResult(kSlotCamera, 1, _Text(L"@string/device_tips_canyousee"));
    // Replaces the advice that an earlier frame without a face may have left, so the report does
    // not name a failure beside a passed check.
    _SetResultDesc(kSlotCamera, L" ");
    KillTimer(kTimerFaceCountDown);
    _Show(L"cramera_previewWnd", false);
    if (m_pCameraCover != nullptr) {
        m_pCameraCover->ShowWindow(SW_HIDE);
    }
    _Show(L"gif_device_carmea_suc", true);
    _Enable(L"camera_combox", true);
    PostMessage(kMsgRecognizeDone, 1, 0);
    return 0;
}

void CDeviceCheckDlg::OnBtnCameraNo() {
    _StopCurPage();
    _SetResult(kSlotCamera, 2, _Text(L"@string/device_result_cameraerror"));
    _GoPage(5);
}

void CDeviceCheckDlg::OnBtnCameraRetry() {
    // Has to be cleared before the page starts again, or OnCameraSelChange would go on storing the
    // choice without starting the preview. _StopCurPage is not used, since it would forget the
    // chosen camera and leave the channel.
    m_bFaceTimedOut = 0;
    if (m_pCameraCover != nullptr) {
        m_pCameraCover->ShowWindow(SW_HIDE);
    }
    if (m_bCameraMoved) {
        _ShiftCameraPanels(-20);
        m_bCameraMoved = 0;
    }
    _SetResult(kSlotCamera, 2, _Text(L"@string/device_result_cameraerror"));
    _GoPage(3);
}

void CDeviceCheckDlg::_InitRenderTypeRadios() {
    int type = 8;
    if (CLoginLogic* login = LoginLogic()) {
        if (std::shared_ptr<CConfigIni> config = login->GetConfig()) {
            // Falls back to 8 when there is no login, no configuration or a stored value of 0 or
            // below. The type is applied and the matching radio button is checked.
            type = config->GetVideoRenderType() > 0 ? config->GetVideoRenderType() : 8;
        }
    }
    _ApplyRenderType(type, true);
}

void CDeviceCheckDlg::OnRenderTypeChange(const wchar_t* radio) {
    SOUI::SWindow* button = _Child(radio);
    // Goes on only for a radio button that is now checked, so the one that has just lost its check
    // does not apply its own type.
    if (button == nullptr || !button->IsChecked()) {
        return;
    }
    int type = 8;
    if (wcscmp(radio, L"rdRendTypeD3D") == 0) {
        type = 7;
    } else if (wcscmp(radio, L"rdRendTypeGDI") == 0) {
        type = 9;
    }
    _ApplyRenderType(type, false);
}

// Sets the renderer, stores it in the configuration and, if asked, checks the radio button: 7 is
// rdRendTypeD3D, 9 is rdRendTypeGDI, and other values fall to rdRendTypeD2D. A call that comes
// from a radio button passes false, as the button is already set.
void CDeviceCheckDlg::_ApplyRenderType(int type, bool check) {
    // Remembered before the test is stopped, because it decides whether to start again below. The
    // running test is stopped around the change and restarted in the same view.
    bool testing = m_camera.IsTesting();
    if (testing) {
        m_camera.SetCameraTest(_PreviewView(), false);
    }
    CAgoraEngine::GetInstance()->SetRenderType(type);
    if (CLoginLogic* login = LoginLogic()) {
        if (std::shared_ptr<CConfigIni> config = login->GetConfig()) {
            config->SetVideoRenderType(type);
        }
    }
    if (testing) {
        m_camera.SetCameraTest(_PreviewView(), true);
    }
    if (check) {
        const wchar_t* name =
            type == 9 ? L"rdRendTypeGDI" : (type == 7 ? L"rdRendTypeD3D" : L"rdRendTypeD2D");
        for (const wchar_t* radio : {L"rdRendTypeD2D", L"rdRendTypeD3D", L"rdRendTypeGDI"}) {
            if (SOUI::SWindow* button = _Child(radio)) {
                button->SetCheck(wcscmp(radio, name) == 0 ? TRUE : FALSE);
            }
        }
    }
}

// ---- network ---------------------------------------------------------------------------

void CDeviceCheckDlg::_CheckNetwork() {
    _SetText(L"captionCheckTitle", L"网络检测");
    _ResetResult(kSlotNetwork);
    // Also clears the probe-done flag, so samples or a finished bar from an earlier run cannot end
    // the new one. It therefore comes before the test is switched on.
    CDeviceCheckData::GetInstance()->ResetNetworkSamples();
    CAgoraEngine::GetInstance()->EnableLastmileTest(true);
    _Show(L"gifDeviceChenkNet", true);
    _Show(L"net_content", true);
    _Show(L"netrunprogress", true);
    for (const wchar_t* name : {L"check_result", L"net_state_verygood", L"net_state_good", L"net_state_bad",
                                L"net_state_damage", L"net_check_right"}) {
        _Show(name, false);
    }
    _Show(L"net_device_select", true);
    m_nProgress = 0;
    if (auto* progress = SOUI::sobj_cast<SOUI::SProgress>(_Child(L"netrunprogress"))) {
        progress->SetRange(0, 100);
        progress->SetValue(0);
    }
    SetTimer(kTimerNetProgress, 1000);
}

void CDeviceCheckDlg::OnLastmileQuality(int quality) {
    CDeviceCheckData* record = CDeviceCheckData::GetInstance();
    record->AddNetworkSample(quality);
    // The grade needs at least 4 samples and a full progress bar, whichever comes last, and it is
    // formed when a sample arrives. If the bar is full after two samples, the page waits for the
    // fourth. Clearing the flag makes this happen once per run, although further samples may
    // follow.
    if (record->GetSampleCount() >= 4 && record->IsNetworkProbeDone()) {
        record->SetNetworkProbeDone(false);
        _Show(L"net_check_right", true);
        _Show(L"net_device_select", false);
        _Show(L"check_result", true);
        _Show(L"gifDeviceChenkNet", false);
        _Show(L"net_content", false);
        _Show(L"netrunprogress", false);
        _ShowNetworkGrade();
    }
}

void CDeviceCheckDlg::_ShowNetworkGrade() {
    struct Row {
        int grade;
        BYTE state;
        const wchar_t* status;
        const wchar_t* result;
        const wchar_t* view;
    };
    // Grades 1 and 2 pass, the others fail. There is no row for 3, as GetNetworkGrade does not
    // return it. With 10 samples, 5 of them of quality 1 to 4, the share is 50 percent, so the
    // grade is 2 and net_state_good appears with state 1.
    static const Row kRows[] = {
        {0, 2, L"@string/net_status_5", L"@string/net_result_unknow", L"net_state_damage"},
        {1, 1, L"@string/net_status_1", L"@string/net_result_good", L"net_state_verygood"},
        {2, 1, L"@string/net_status_2", L"@string/net_result_good", L"net_state_good"},
        {4, 2, L"@string/net_status_3", L"@string/net_result_bad", L"net_state_bad"},
        {5, 2, L"@string/net_status_4", L"@string/net_result_verybad", L"net_state_damage"},
    };
    int grade = CDeviceCheckData::GetInstance()->GetNetworkGrade();
    for (const Row& row : kRows) {
        if (row.grade == grade) {
            _SetResult(kSlotNetwork, row.state, _Text(row.result));
            m_results[kSlotNetwork].statusText = _Text(row.status);
            _SetResultDesc(kSlotNetwork, _Text(row.status));
            _Show(row.view, true);
        }
    }
}

void CDeviceCheckDlg::OnBtnCheckResult() {
    // The quality test is switched off here, while the network tab is still selected.
    _StopCurPage();
    _GoPage(5);
}

// ---- end, timers and closing ------------------------------------------------------------

void CDeviceCheckDlg::_ShowCheckEnd() {
    _SetText(L"captionCheckTitle", L"设备检测");
    // The frames are no longer needed on the end page, so the observer is taken out, whichever
    // page led here.
    RegisterFrameObserver(m_pEngine, nullptr);
    int speaker = _UpdateResultView(kSlotSpeaker);
    int microphone = _UpdateResultView(kSlotMicrophone);
    int camera = _UpdateResultView(kSlotCamera);
    // Speaker, microphone and camera must all have passed. The network's result is shown but does
    // not count, and a device not checked counts as not passed: without a speaker the check jumps
    // here and the overall result is 0.
    m_nOverall = speaker && microphone && camera ? 1 : 0;
    _UpdateResultView(kSlotNetwork);
    _Show(L"endOkWnd", m_nOverall == 1);
    _Show(L"endErrorWnd", m_nOverall == 0);
    if (CLoginLogic* login = LoginLogic()) {
        // Stored and saved as soon as the end page opens, so the outcome is kept before the window
        // closes.
        login->SetDeviceChecked(m_nOverall == 1);
        login->SaveConfig();
    }
}

void CDeviceCheckDlg::OnBtnOkEnd() {
    PostMessage(WM_CLOSE);
}

void CDeviceCheckDlg::OnBtnErrorEnd() {
    // Starts again from the speaker page with empty results. The recognition configurations are
    // not requested a second time.
    _RestartCheck();
}

void CDeviceCheckDlg::OnBtnClose() {
    // On the end page the window closes at once; on an earlier page the tip window comes up
    // instead of closing.
    if (m_pCheckProcess != nullptr && m_pCheckProcess->GetCurSel() == 5) {
        PostMessage(WM_CLOSE);
    } else if (m_pTipWnd) {
        m_pTipWnd->ShowTip(2);
    }
}

void CDeviceCheckDlg::OnTimer(UINT_PTR timerId) {
    switch (timerId) {
        case kTimerMicPassed:
            // The microphone page is not stopped as a whole here: the channel stays joined and is
            // left when the camera page stops. Only the chosen row is forgotten.
            m_nMicSel = -1;
            KillTimer(kTimerMicPassed);
            _GoPage(3);
            break;
        case kTimerFacePassed:
            KillTimer(kTimerFacePassed);
            _StopCurPage();
            _GoPage(4);
            break;
        case kTimerFaceCountDown:
            _OnFaceCountDown();
            break;
        case kTimerRecordCountDown:
            _OnRecordCountDown();
            break;
        case kTimerNetProgress:
            // Each second adds 12, so the bar stands at 96 after eight ticks and passes 100 with
            // the ninth. The probe is thus marked as done after about nine seconds, and
            // OnLastmileQuality forms the grade with the next sample.
            m_nProgress += 12;
            if (auto* progress = SOUI::sobj_cast<SOUI::SProgress>(_Child(L"netrunprogress"))) {
                progress->SetValue(m_nProgress);
            }
            if (m_nProgress >= 100) {
                CDeviceCheckData::GetInstance()->SetNetworkProbeDone(true);
                KillTimer(kTimerNetProgress);
            }
            break;
        case kTimerSpeakerConfirmed:
            _OnSpeakerConfirmed();
            break;
        default:
            break;
    }
    // The message is passed on, so the host window's own handling of timers still runs.
    SetMsgHandled(FALSE);
}

void CDeviceCheckDlg::OnClose() {
    // Clearing waits for a callback in progress; none runs after it.
    IntelligenceFacePlugin::SetFaceCallBack(nullptr);
    IntelligenceSpeechPlugin::SetSpeechCallBack(nullptr);
    // The callbacks are gone by now; a null window also makes OnSpeechResult and OnFaceResult post
    // nothing.
    m_hNotify = nullptr;
    _SendReport();
    _StopCurPage();
    if (HWND host = _PreviewHost()) {
        ::ShowWindow(host, SW_HIDE);
    }
    if (m_pCameraCover != nullptr) {
        m_pCameraCover->ShowWindow(SW_HIDE);
        // The native window is destroyed before its object is deleted, and the null pointer keeps
        // later calls from using it.
        m_pCameraCover->DestroyWindow();
        delete m_pCameraCover;
        m_pCameraCover = nullptr;
    }
    // A configuration answer that comes later reaches no window, and the
    // engine's events none that is gone.
    CDeviceCheckData* record = CDeviceCheckData::GetInstance();
    // Taken out only if it is still this window, so another window that has registered in the
    // meantime keeps its messages. The engine's window below is treated alike.
    if (record->GetNotifyWnd() == m_hWnd) {
        record->SetNotifyWnd(nullptr);
    }
    CAgoraEngine* engine = CAgoraEngine::GetInstance();
    if (engine->GetNotifyWnd() == m_hWnd) {
        engine->SetNotifyWnd(nullptr);
    }
    // The dialog's result is 1 when all the required devices have passed and 2 in each other case,
    // also when it is closed before the end page.
    EndDialog(m_nOverall == 1 ? 1 : 2);
}

// ---- report ---------------------------------------------------------------------------

std::string CDeviceCheckDlg::_BuildReport() {
    // Builds the report as JSON from the result slots, the network grade and the machine's data.
    // The end sample must have been taken before, since the processor load is read here.
    SControlCenter* center = SControlCenter::GetInstance();
    CDataCenter* data = center != nullptr ? center->GetDataCenter() : nullptr;
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "userId",
                            data != nullptr ? WideToUtf8(data->GetUserKeyText()).c_str() : "");
    cJSON_AddNumberToObject(root, "checkResult", m_nOverall);
    cJSON* check = cJSON_AddObjectToObject(root, "deviceCheck");
    // Adds one device's object under its key. cJSON copies the strings, so the temporary UTF-8
    // texts need to live only for the call.
    auto device = [this, check](const char* key, int slot) {
        cJSON* item = cJSON_AddObjectToObject(check, key);
        cJSON_AddNumberToObject(item, "state", m_results[slot].state);
        cJSON_AddStringToObject(item, "deviceName", WideToUtf8(m_results[slot].deviceName).c_str());
        cJSON_AddStringToObject(item, "desc", WideToUtf8(m_results[slot].adviceText).c_str());
    };
    device("speaker", kSlotSpeaker);
    device("camera", kSlotCamera);
    device("microphone", kSlotMicrophone);
    cJSON* network = cJSON_AddObjectToObject(check, "network");
    cJSON_AddNumberToObject(network, "state", m_results[kSlotNetwork].state);
    cJSON_AddStringToObject(network, "desc", WideToUtf8(m_results[kSlotNetwork].adviceText).c_str());
    cJSON_AddNumberToObject(network, "quality", CDeviceCheckData::GetInstance()->GetNetworkGrade());
    cJSON* hardware = cJSON_AddObjectToObject(check, "hardware");
    char text[260];
    // The doubled percent sign prints one, so a load of 37 becomes "37%". The buffer is used again
    // for the next values, which works because each text is copied into the tree first; longer
    // texts are cut to 259 characters.
    snprintf(text, sizeof(text), "%d%%", m_usage.GetCpuLoad());
    cJSON_AddStringToObject(hardware, "cpuLoad", text);
    snprintf(text, sizeof(text), "%.2f GB", SystemInfo::GetTotalMemoryGB());
    cJSON_AddStringToObject(hardware, "memory", text);
    cJSON_AddStringToObject(hardware, "os", WideToUtf8(GetOSName()).c_str());
    snprintf(text, sizeof(text), "%s", SystemInfo::GetCpuBrand().c_str());
    cJSON_AddStringToObject(hardware, "cpu", text);
    snprintf(text, sizeof(text), "%d%%", SystemInfo::GetMemoryLoad());
    cJSON_AddStringToObject(hardware, "memoryUse", text);
    char* printed = cJSON_PrintUnformatted(root);
    std::string report = printed != nullptr ? printed : "";
    // The printed text is a separate allocation and is freed on its own after being copied.
    // Deleting the root frees the whole tree, as the child objects belong to it.
    cJSON_free(printed);
    cJSON_Delete(root);
    Loglane::InfoLog("%s", report.c_str());
    return report;
}

void CDeviceCheckDlg::_SendReport() {
    // Has to come before _BuildReport, which reads the processor load between the two samples.
    m_usage.TakeEndSample();
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center != nullptr ? center->GetWebRequest() : nullptr;
    CDataCenter* data = center != nullptr ? center->GetDataCenter() : nullptr;
    // Built before the check for the web object, so the report reaches the log even when it cannot
    // be sent.
    std::string report = _BuildReport();
    if (web == nullptr || data == nullptr) {
        return;
    }
    int role = LoginLogic() != nullptr ? LoginLogic()->GetRole() : 0;
    std::wstring userKey = data->GetUserKeyText();
    web->Request_DeviceCheckReport(userKey.c_str(), report.c_str(), role, data);
}
