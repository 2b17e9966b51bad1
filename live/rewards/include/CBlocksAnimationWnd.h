// The control of a video tile that plays the blocks (score) award of the
// tile's user: the packaged main picture and a score picture by the count.
#pragma once

#include <memory>

#include "CApngAniPlayer.h"
#include "IPlayAnimation.h"
#include "SWindow.h"
#include "UsAnimationInfo.h"

class CBlocksAnimationWnd : public SOUI::SWindow, public IPlayAnimation<UsBlocksInfo> {
    SOUI_CLASS_NAME(CBlocksAnimationWnd, SOUI::SWindow, L"blocksAnimationWnd")
public:
    enum { TIMER_END = 8, TIMER_DONE = 9 };

    CBlocksAnimationWnd();
    ~CBlocksAnimationWnd() override;

    virtual void OnPlayAnimation();
    virtual void ArmEndTimer();

    void PlayAnimation(const UsBlocksInfo& info, IPlayAnimationCompledtedCallBack* pCallBack) override;
    void EndAnimation() override { ArmEndTimer(); }
    void ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // The packaged score picture's file name for a count ("" for none).
    static std::wstring ScorePictureName(double dCount);

protected:
    int OnCreate(LPVOID) override;
    void OnTimer(UINT_PTR id);

private:
    IPlayAnimationCompledtedCallBack* m_pCallBack = nullptr;
    CApngAniPlayer* m_pAnimationPlayer = nullptr;
    CApngAniPlayer* m_pScoreAnimationPlayer = nullptr;
    SOUI::SWindow* m_pDescription = nullptr;
    UsBlocksInfo m_info;
    std::shared_ptr<PlayApngAniCompleted<UsBlocksInfo>> m_pAdapter;
};
