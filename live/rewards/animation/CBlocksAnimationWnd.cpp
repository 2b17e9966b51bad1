#include "CBlocksAnimationWnd.h"

#include <algorithm>
#include <cmath>

#include "ApngOnePass.h"
#include "CResourcesCacheManager.h"
#include "Loglane.h"
#include "SystemHelper.h"

using namespace SOUI;

CBlocksAnimationWnd::CBlocksAnimationWnd() = default;
CBlocksAnimationWnd::~CBlocksAnimationWnd() = default;

int CBlocksAnimationWnd::OnCreate(LPVOID) {
    CreateChildren(IsWorkAreaSmall() ? L"<include src=\"LAYOUT:PAGE_PLAYBLOCKSANIMATION_SMALL\"/>"
                                     : L"<include src=\"LAYOUT:PAGE_PLAYBLOCKSANIMATION\"/>");
    m_pAnimationPlayer = FindChildByName2<CApngAniPlayer>(L"animatePlayer");
    m_pScoreAnimationPlayer = FindChildByName2<CApngAniPlayer>(L"scorAnimatePlayer");
    m_pDescription = FindChildByName(L"animateDescription");
    return 0;
}

std::wstring CBlocksAnimationWnd::ScorePictureName(double dCount) {
    if (!std::isfinite(dCount) || dCount < 0 || dCount > 1000) {
        return L"";
    }
    const int n = static_cast<int>(dCount);
    if (n < 10 || n > 100 || n % 10 != 0) {
        return L"";
    }
    return L"x" + std::to_wstring(n) + L"_00000_iSpt.png";
}

void CBlocksAnimationWnd::PlayAnimation(const UsBlocksInfo& info,
                                        IPlayAnimationCompledtedCallBack* pCallBack) {
    m_pCallBack = pCallBack;
    m_info = info;
    OnPlayAnimation();
}

void CBlocksAnimationWnd::ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) {
    if (m_pCallBack == pCallBack) {
        m_pCallBack = nullptr;
    }
}

void CBlocksAnimationWnd::OnPlayAnimation() {
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    const std::wstring mainPic = cache.GetResourceImagePath(L"get_blocks_animation.png");
    const std::wstring scoreName = ScorePictureName(m_info.dCount);
    const std::wstring scorePic = scoreName.empty() ? std::wstring() : cache.GetResourceImagePath(scoreName);
    bool loaded = false;
    if (m_pAnimationPlayer) {
        if (LoadApngForOnePass<UsBlocksInfo>(m_pAnimationPlayer, mainPic,
                                             "m_pAnimationPlayer->PlayAPNGFile(loclPicPath.c_str()) -> %s",
                                             m_pAdapter, this)) {
            loaded = true;
        } else {
            m_pAnimationPlayer->SetVisible(FALSE, TRUE);
        }
    }
    if (m_pScoreAnimationPlayer) {
        if (ApngPictureExists(scorePic)) {
            LogApngLoad("m_pScoreAnimationPlayer->PlayAPNGFile(loclPicPath.c_str()) -> %s", scorePic);
            m_pScoreAnimationPlayer->SetVisible(TRUE, TRUE);
            m_pScoreAnimationPlayer->RequestRelayout();
            m_pScoreAnimationPlayer->InitApng(scorePic.c_str());
            loaded = true;
        } else {
            m_pScoreAnimationPlayer->SetVisible(FALSE, TRUE);
        }
    }
    if (m_pDescription) {
        m_pDescription->SetWindowText(m_info.strDescription.c_str());
        m_pDescription->SetVisible(TRUE, TRUE);
    }
    SetVisible(TRUE, TRUE);
    SetTimer(TIMER_END, static_cast<UINT>(std::max(0, m_info.nDuration)));
    if (loaded && m_pAnimationPlayer && m_pScoreAnimationPlayer) {
        m_pAnimationPlayer->StartPlayAni();
        m_pScoreAnimationPlayer->StartPlayAni();
    }
}

void CBlocksAnimationWnd::ArmEndTimer() {
    SetTimer(TIMER_END, 100);
}

void CBlocksAnimationWnd::OnTimer(UINT_PTR id) {
    if (id == TIMER_END) {
        KillTimer(TIMER_END);
        if (m_pDescription) {
            m_pDescription->SetWindowText(L"");
        }
        for (CApngAniPlayer* p : {m_pAnimationPlayer, m_pScoreAnimationPlayer}) {
            if (p) {
                p->StopPlayAni(true);
                p->SetVisible(FALSE, TRUE);
            }
        }
        if (m_pDescription) {
            m_pDescription->SetVisible(FALSE, TRUE);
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

BOOL CBlocksAnimationWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        lResult = 0;
        return TRUE;
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}
