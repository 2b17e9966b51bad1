#include "CLiveDlg.h"

#include <cstdlib>

#include "CLoginLogic.h"
#include "CMediaEngineHolder.h"
#include "CSignalMsgMgr.h"
#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"
#include "ZegoStreamEvent.h"

CLiveDlg::CLiveDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LIVEWND") {
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        Loglane::InfoLog("CLiveDlg::CLiveDlg() role logic %s",
                         center->GetUILogic() != nullptr ? "present" : "absent");
    }
}

CLiveDlg::~CLiveDlg() {
    _LeaveRoleLogic();
    // The signalling callback window goes with the live window (a second
    // close, after the session's Exit, does nothing).
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        if (CLoginLogic* login = center->GetLoginLogic()) {
            if (std::shared_ptr<CSignalMsgMgr> manager = login->GetSignalMsgMgr()) {
                manager->CloseCallBackWnd();
            }
        }
    }
    if (IsWindow()) {
        DestroyWindow();
    }
}

BOOL CLiveDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    // The main client finds the live client's windows by class and title.
    std::wstring title =
        m_layoutLoaded ? Utf8ToUnicode(m_xmlLayout.child("SOUI").attribute("title").value()) : std::wstring();
    ::SetWindowTextW(m_hWnd, title.empty() ? L"KestrinLive" : title.c_str());

    if (SControlCenter* center = SControlCenter::GetInstance()) {
        CDataCenter* data = center->GetDataCenter();
        if (data != nullptr) {
            data->SetMainHwnd(m_hWnd);
            if (SOUI::SWindow* lessonName = FindChildByName(L"lessonName")) {
                lessonName->SetWindowText(data->GetLessonName());
            }
        }
        if (CUILogic* logic = center->GetUILogic()) {
            logic->SetLiveWnd(this);
        }
        // Signalling events reach the user-interface thread through the
        // callback window, made here before any channel exists.
        if (CLoginLogic* login = center->GetLoginLogic()) {
            if (std::shared_ptr<CSignalMsgMgr> manager = login->GetSignalMsgMgr()) {
                manager->OpenCallBackWnd();
            }
        }
    }
    ShowWindow(SW_SHOW);
    // Logged once the window can be found and closed from outside.
    Loglane::InfoLog("CLiveDlg::OnInitDialog()");
    return TRUE;
}

LRESULT CLiveDlg::OnMediaEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MSGID(EID_JOINCHANNEL_SUCCESS) && wParam != 0) {
        const auto* record = reinterpret_cast<const _AGE_JOINCHANNEL_SUCCESS*>(wParam);
        Loglane::InfoLog("CLiveDlg::OnEIDJoinChannelSuccess(%d)", static_cast<int>(record->uid));
        SControlCenter* center = SControlCenter::GetInstance();
        if (center != nullptr && center->GetLoginLogic() != nullptr) {
            center->GetLoginLogic()->OnChannelJoined(true, record->uid);
        }
    } else if (message == WM_MSGID(EID_ERROR) && wParam != 0) {
        const auto* record = reinterpret_cast<const _AGE_ERROR*>(wParam);
        Loglane::InfoLog("CLiveDlg::OnEIDError(%d,%s)", record->err, record->msg.c_str());
    }
    FreeAgoraEventRecord(message, wParam, lParam);
    return 0;
}

LRESULT CLiveDlg::OnZegoMediaEvent(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
        case ZEGO_EVENT_LOGIN: {
            uint32_t uid = static_cast<uint32_t>(lParam);
            Loglane::InfoLog("CLiveDlg::OnEIDJoinChannelSuccess(%d)", static_cast<int>(uid));
            SControlCenter* center = SControlCenter::GetInstance();
            if (center != nullptr && center->GetLoginLogic() != nullptr) {
                center->GetLoginLogic()->OnChannelJoined(true, uid);
            }
            break;
        }
        case ZEGO_EVENT_USER_OFFLINE:
            if (lParam != 0) {
                const auto* record = reinterpret_cast<const ZegoStreamEvent*>(lParam);
                CMediaEngineHolder::GetInstance()->OnRemoteStreamRemoved(reinterpret_cast<void*>(lParam));
                Loglane::InfoLog("CLiveDlg::OnEIDUserOffline(%d)",
                                 static_cast<int>(strtoul(record->strUserId.c_str(), nullptr, 10)));
            }
            break;
        case ZEGO_EVENT_STREAM_UPDATED:
            if (lParam != 0) {
                CMediaEngineHolder::GetInstance()->OnRemoteStreamUpdated(reinterpret_cast<void*>(lParam));
            }
            break;
        case ZEGO_EVENT_MUTE_AUDIO:
        case ZEGO_EVENT_MUTE_VIDEO:
            if (lParam != 0) {
                const auto* record = reinterpret_cast<const _AGE_USER_MUTE_AUDIO*>(lParam);
                Loglane::InfoLog(wParam == ZEGO_EVENT_MUTE_AUDIO ? "CLiveDlg::OnUserMuteAudio(%d)"
                                                                 : "CLiveDlg::OnUserMuteVideo(%d)",
                                 static_cast<int>(record->uid));
            }
            break;
        default:
            break;
    }
    // Every record is freed by its type, acted on or not.
    FreeZegoEventRecord(wParam, lParam);
    return 0;
}

LRESULT CLiveDlg::OnClassInfoResult(UINT /*message*/, WPARAM /*wParam*/, LPARAM lParam) {
    delete[] reinterpret_cast<wchar_t*>(lParam);
    return 0;
}

void CLiveDlg::OnClose() {
    if (m_closing) {
        // A second close (Ctrl-C pressed twice) while the first is handled.
        return;
    }
    m_closing = true;
    Loglane::InfoLog("CLiveDlg::OnClose()");
    int closeReason = 0;
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        center->Exit();
        closeReason = center->GetCloseReason();
    }
    NotifyMainClient(closeReason);
    DestroyWindow();
    PostQuitMessage(0);
}

bool CLiveDlg::NotifyMainClient(int closeReason) {
    HWND mainWnd = ::FindWindowW(L"SOUIHOST", L"KESTRIN_MAIN");
    if (mainWnd == nullptr) {
        Loglane::InfoLog("CLiveDlg::OnClose() no main client window, close reason %d", closeReason);
        return false;
    }
    BOOL posted = ::PostMessageW(mainWnd, WM_LIVE_QUIT_NOTIFY, static_cast<WPARAM>(closeReason), 0);
    Loglane::InfoLog("CLiveDlg::OnClose() close reason %d %s to the main client", closeReason,
                     posted ? "posted" : "not posted");
    return posted != FALSE;
}

void CLiveDlg::_LeaveRoleLogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    CUILogic* logic = center != nullptr ? center->GetUILogic() : nullptr;
    if (logic != nullptr && logic->GetLiveWnd() == this) {
        logic->SetLiveWnd(nullptr);
    }
}

void CLiveDlg::OnDestroy() {
    _LeaveRoleLogic();
    // The host takes its tree down as well.
    SetMsgHandled(FALSE);
}

LRESULT CLiveDlg::OnBinderMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    int type = message == WM_LIVE_BINDER_8 ? 8 : static_cast<int>(message - WM_LIVE_BINDER_9) + 9;
    OnBinderEvent(type, static_cast<intptr_t>(wParam), reinterpret_cast<void*>(lParam));
    return 0;
}

LRESULT CLiveDlg::OnUpdateTip(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    SControlCenter* center = SControlCenter::GetInstance();
    if (CUILogic* logic = center != nullptr ? center->GetUILogic() : nullptr) {
        logic->UpdateLiveTip();
    }
    return 0;
}

int CLiveDlg::OnBinderEvent(int type, intptr_t arg, void* data) {
    switch (type) {
        case 0:
            // The pages come with the page container; the role logic keeps
            // the display type meanwhile.
            if (SControlCenter* center = SControlCenter::GetInstance()) {
                if (CUILogic* logic = center->GetUILogic()) {
                    logic->SetDisplayType(static_cast<int>(arg));
                }
            }
            break;
        case 9:
        case 10:
        case 11:
            // The animations come with the rewards windows; the records are
            // freed in any case.
            delete static_cast<UsAnimationInfo*>(data);
            break;
        case 12:
            delete static_cast<UsBlocksInfo*>(data);
            break;
        default:
            break;
    }
    return 0;
}

void CLiveDlg::Enable(bool enable) {
    if (m_hWnd != nullptr && (::IsWindowEnabled(m_hWnd) != FALSE) != enable) {
        ::EnableWindow(m_hWnd, enable ? TRUE : FALSE);
    }
}

void CLiveDlg::ControlPage(const wchar_t* arg) {
    Loglane::InfoLog("CLiveDlg::ControlPage(%s)", UnicodeToUtf8(arg != nullptr ? arg : L"").c_str());
}

void CLiveDlg::Paint(const wchar_t* arg) {
    Loglane::InfoLog("CLiveDlg::Paint(%s)", UnicodeToUtf8(arg != nullptr ? arg : L"").c_str());
}

void CLiveDlg::UpdateShutPanel() {}

void CLiveDlg::ShowPracticeWnd(bool /*show*/, bool /*flag*/) {}

void CLiveDlg::GetVideoTileScreenPos(int /*uid*/, POINT* /*out*/) {}

void CLiveDlg::ShowCommonTipGuide(bool /*show*/, const POINT& /*point*/, int /*kind*/, const wchar_t* /*text*/,
                                  int /*autoHide*/) {}

void CLiveDlg::ShowViewTip(int /*kind*/, const wchar_t* /*text*/, const wchar_t* /*userName*/, int flags) {
    SOUI::SWindow* practice = FindChildByName(L"btn_practice");
    SOUI::SWindow* shareApp = FindChildByName(L"btn_shareApp");
    SOUI::SWindow* separator = FindChildByName(L"btnSeprate");
    if (practice != nullptr) {
        practice->SetVisible((flags & 2) != 0);
    }
    if (shareApp != nullptr) {
        shareApp->SetVisible((flags & 4) != 0);
    }
    if (separator != nullptr) {
        separator->SetVisible((flags & 6) != 0);
    }
}
