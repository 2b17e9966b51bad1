#include "CPlayAnimationDlg.h"

#include <algorithm>

#include "ApngOnePass.h"
#include "Loglane.h"

using namespace SOUI;

namespace {

void Show(SWindow* w, BOOL bShow) {
    if (w) {
        w->SetVisible(bShow, TRUE);
    }
}

void SetText(SWindow* w, const std::wstring& text) {
    if (w) {
        w->SetWindowText(text.c_str());
    }
}

}  // namespace

CPlayAnimationDlg::CPlayAnimationDlg() : SHostDialog(L"LAYOUT:XML_PLAYANIMATION") {}
CPlayAnimationDlg::~CPlayAnimationDlg() = default;

BOOL CPlayAnimationDlg::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             LRESULT& lResult, DWORD dwMsgMapID) {
    switch (uMsg) {
        case WM_INITDIALOG:
            lResult = OnInitDialog(reinterpret_cast<HWND>(wParam), lParam);
            return TRUE;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            lResult = 0;
            return TRUE;
        case UM_START_PLAY_ANIMATION:
            OnStartPlayAnimation();
            lResult = 0;
            return TRUE;
        default:
            return SHostDialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }
}

BOOL CPlayAnimationDlg::OnInitDialog(HWND, LPARAM) {
    m_pAnimatePlayer = FindChildByName2<CApngAniPlayer>(L"animatePlayer");
    m_pComment = FindChildByName(L"animateComment");
    m_pCommentWnd = FindChildByName(L"animateCommentWnd");
    m_pCommentCenter = FindChildByName(L"animateCommentCenter");
    m_pCommentCenterWnd = FindChildByName(L"animateCommentCenterWnd");
    Show(m_pComment, FALSE);
    Show(m_pCommentWnd, FALSE);
    Show(m_pCommentCenter, FALSE);
    Show(m_pCommentCenterWnd, FALSE);
    return TRUE;
}

void CPlayAnimationDlg::PlayAnimation(const UsAnimationInfo& info,
                                      IPlayAnimationCompledtedCallBack* pCallBack) {
    m_pCallBack = pCallBack;
    m_info = info;
    PostMessage(UM_START_PLAY_ANIMATION);
}

void CPlayAnimationDlg::EndAnimation() {
    SetTimer(TIMER_END, 100);
}

void CPlayAnimationDlg::ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) {
    if (m_pCallBack == pCallBack) {
        m_pCallBack = nullptr;
    }
}

void CPlayAnimationDlg::OnStartPlayAnimation() {
    GetRoot()->SetVisible(TRUE, TRUE);
    bool loaded = false;
    if ((m_info.nMode & 1) && m_pAnimatePlayer) {
        loaded = LoadApngForOnePass<UsAnimationInfo>(
            m_pAnimatePlayer, m_info.strLocalPicPath,
            "pAnimatePlayer->PlayAPNGFile(loclPicPath.c_str()) -> %s", m_pAdapter, this);
        if (!loaded) {
            Loglane::InfoLog("pAnimatePlayer->SetVisible(FALSE, TRUE)");
            m_pAnimatePlayer->StopPlayAni(true);
            m_pAnimatePlayer->SetVisible(FALSE, TRUE);
        }
    } else if (m_pAnimatePlayer) {
        m_pAnimatePlayer->StopPlayAni(true);
        m_pAnimatePlayer->SetVisible(FALSE, TRUE);
    }
    const bool commentLine = (m_info.nMode & 1) && !m_info.strComment.empty();
    if (commentLine) {
        SetText(m_pComment, m_info.strComment);
    }
    Show(m_pComment, commentLine);
    Show(m_pCommentWnd, commentLine);
    const bool centre = m_info.nMode == 2;
    if (centre) {
        SetText(m_pCommentCenter, m_info.strComment);
    }
    Show(m_pCommentCenter, centre);
    Show(m_pCommentCenterWnd, centre);
    ShowWindow(SW_SHOW);
    Loglane::InfoLog("CPlayAnimationDlg::OnStartPlayAnimation -> Timer StartTickcount=%d",
                     static_cast<int>(GetTickCount()));
    SetTimer(TIMER_END, static_cast<UINT>(std::max(0, m_info.nDuration)));
    if (loaded) {
        m_pAnimatePlayer->StartPlayAni();
    }
}

void CPlayAnimationDlg::OnTimer(UINT_PTR id) {
    if (id == TIMER_END) {
        KillTimer(TIMER_END);
        SetText(m_pCommentCenter, L"");
        SetText(m_pComment, L"");
        Show(m_pCommentCenterWnd, FALSE);
        Show(m_pCommentWnd, FALSE);
        if (m_pAnimatePlayer) {
            m_pAnimatePlayer->StopPlayAni(true);
            m_pAnimatePlayer->SetVisible(FALSE, TRUE);
        }
        ShowWindow(SW_HIDE);
        SetTimer(TIMER_DONE, 100);
    } else if (id == TIMER_DONE) {
        KillTimer(TIMER_DONE);
        IPlayAnimationCompledtedCallBack* cb = m_pCallBack;
        m_pCallBack = nullptr;
        if (cb) {
            cb->OnPlayAnimationCompleted();
        }
    }
}
