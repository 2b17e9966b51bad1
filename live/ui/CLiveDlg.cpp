#include "CLiveDlg.h"

#include "CLoginLogic.h"
#include "CSignalMsgMgr.h"
#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"

CLiveDlg::CLiveDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LIVEWND") {
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        Loglane::InfoLog("CLiveDlg::CLiveDlg() role logic %s",
                         center->GetUILogic() != nullptr ? "present" : "absent");
    }
}

CLiveDlg::~CLiveDlg() {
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
            logic->SetLiveWnd(m_hWnd);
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
