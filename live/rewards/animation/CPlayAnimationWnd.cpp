#include "CPlayAnimationWnd.h"

#include <algorithm>

#include "ApngOnePass.h"
#include "Loglane.h"

using namespace SOUI;

CPlayAnimationWnd::CPlayAnimationWnd() = default;
CPlayAnimationWnd::~CPlayAnimationWnd() = default;

int CPlayAnimationWnd::OnCreate(LPVOID) {
    CreateChildren(L"<include src=\"LAYOUT:PAGE_PLAYANIMATION\"/>");
    m_pAnimatePlayer = FindChildByName2<CApngAniPlayer>(L"animatePlayer");
    return 0;
}

void CPlayAnimationWnd::PlayAnimation(const UsAnimationInfo& info,
                                      IPlayAnimationCompledtedCallBack* pCallBack) {
    m_pCallBack = pCallBack;
    m_info = info;
    OnPlayAnimation();
}

void CPlayAnimationWnd::ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) {
    if (m_pCallBack == pCallBack) {
        m_pCallBack = nullptr;
    }
}

void CPlayAnimationWnd::OnPlayAnimation() {
    bool loaded = false;
    if (m_pAnimatePlayer) {
        loaded = LoadApngForOnePass<UsAnimationInfo>(
            m_pAnimatePlayer, m_info.strLocalPicPath,
            "pAnimatePlayer->PlayAPNGFile(loclPicPath.c_str()) -> %s", m_pAdapter, this);
        if (!loaded) {
            Loglane::InfoLog("pAnimatePlayer->SetVisible(FALSE, TRUE)");
            m_pAnimatePlayer->SetVisible(FALSE, TRUE);
        }
    }
    SetVisible(TRUE, TRUE);
    SetTimer(TIMER_END, static_cast<UINT>(std::max(0, m_info.nDuration)));
    if (loaded) {
        m_pAnimatePlayer->StartPlayAni();
    }
}

void CPlayAnimationWnd::ArmEndTimer() {
    SetTimer(TIMER_END, 100);
}

void CPlayAnimationWnd::OnTimer(UINT_PTR id) {
    if (id == TIMER_END) {
        KillTimer(TIMER_END);
        if (m_pAnimatePlayer) {
            m_pAnimatePlayer->StopPlayAni(true);
            m_pAnimatePlayer->SetVisible(FALSE, TRUE);
        }
        SetVisible(FALSE, TRUE);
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

BOOL CPlayAnimationWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        lResult = 0;
        return TRUE;
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

BOOL CPlayAnimationWnd::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"maxSize") {
        SLayoutSize s;
        m_maxSize = s.parseString(value) ? s : SLayoutSize(-1.f, SLayoutSize::px);
        SWindow::SetAttribute(name, value, bLoading);  // kept readable
        return TRUE;
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

CSize CPlayAnimationWnd::GetDesiredSize(int nParentWid, int nParentHei) {
    if (m_maxSize.fSize <= 0 || nParentWid <= 0 || nParentHei <= 0) {
        return SWindow::GetDesiredSize(nParentWid, nParentHei);
    }
    const int maxPx = m_maxSize.toPixelSize(GetScale());
    if (nParentWid < maxPx || nParentHei < maxPx) {
        const int side = std::min(nParentWid, nParentHei);
        return CSize(side, side);
    }
    return CSize(maxPx, maxPx);
}

CSize CPlayAnimationWnd::GetDesiredSize(LPCRECT pRcContainer) {
    if (!pRcContainer) {
        return SWindow::GetDesiredSize(pRcContainer);
    }
    return GetDesiredSize(pRcContainer->right - pRcContainer->left, pRcContainer->bottom - pRcContainer->top);
}
