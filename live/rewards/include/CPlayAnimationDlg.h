// The live window's pop-up that plays gift animations and reward texts, one
// at a time, centred on the live window and topmost.
#pragma once

#include <memory>

#include "CApngAniPlayer.h"
#include "IPlayAnimation.h"
#include "SHostDialog.h"
#include "UsAnimationInfo.h"

#define UM_START_PLAY_ANIMATION (WM_USER + 193)

// A play task passes itself as the callback and stays the owner of itself; the dialog keeps a bare
// pointer. A task destroyed while running calls ForgetCompletedCallBack first, so that pointer
// must not be used afterwards.
class CPlayAnimationDlg : public SOUI::SHostDialog, public IPlayAnimation<UsAnimationInfo> {
public:
    enum { TIMER_END = 6, TIMER_DONE = 7 };

    CPlayAnimationDlg();
    ~CPlayAnimationDlg() override;

    void PlayAnimation(const UsAnimationInfo& info, IPlayAnimationCompledtedCallBack* pCallBack) override;
    void EndAnimation() override;
    void ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) override;

    // Overridden directly, as the class declares no message map; the handlers below are not
    // reached through map macros in this header.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;

protected:
    BOOL OnInitDialog(HWND hWnd, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnStartPlayAnimation();

private:
    IPlayAnimationCompledtedCallBack* m_pCallBack = nullptr;
    CApngAniPlayer* m_pAnimatePlayer = nullptr;
    SOUI::SWindow* m_pComment = nullptr;
    SOUI::SWindow* m_pCommentWnd = nullptr;
    SOUI::SWindow* m_pCommentCenter = nullptr;
    SOUI::SWindow* m_pCommentCenterWnd = nullptr;
    // A record of the dialog's own, separate from the task's m_info.
    UsAnimationInfo m_info;
    std::shared_ptr<PlayApngAniCompleted<UsAnimationInfo>> m_pAdapter;
};
