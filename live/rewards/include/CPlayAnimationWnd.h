// The control of a video tile that plays the medal-obtained and
// ornament-in-use animations of the tile's user, one at a time.
#pragma once

#include <memory>

#include "CApngAniPlayer.h"
#include "IPlayAnimation.h"
#include "SLayoutSize.h"
#include "SWindow.h"
#include "UsAnimationInfo.h"

class CPlayAnimationWnd : public SOUI::SWindow, public IPlayAnimation<UsAnimationInfo> {
    SOUI_CLASS_NAME(CPlayAnimationWnd, SOUI::SWindow, L"playAnimationWnd")
public:
    enum { TIMER_END = 7, TIMER_DONE = 8 };

    CPlayAnimationWnd();
    ~CPlayAnimationWnd() override;

    // The play step and the end timer's arming.
    virtual void OnPlayAnimation();
    virtual void ArmEndTimer();

    void PlayAnimation(const UsAnimationInfo& info, IPlayAnimationCompledtedCallBack* pCallBack) override;
    void EndAnimation() override { ArmEndTimer(); }
    void ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) override;

    // "maxSize": the window is a square no bigger than this and than the room.
    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;
    SOUI::CSize GetDesiredSize(int nParentWid, int nParentHei) override;
    SOUI::CSize GetDesiredSize(LPCRECT pRcContainer) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    CApngAniPlayer* GetAnimatePlayer() const { return m_pAnimatePlayer; }

protected:
    int OnCreate(LPVOID) override;
    void OnTimer(UINT_PTR id);

private:
    IPlayAnimationCompledtedCallBack* m_pCallBack = nullptr;
    CApngAniPlayer* m_pAnimatePlayer = nullptr;
    UsAnimationInfo m_info;
    std::shared_ptr<PlayApngAniCompleted<UsAnimationInfo>> m_pAdapter;
    SOUI::SLayoutSize m_maxSize{-1.f, SOUI::SLayoutSize::px};
};
