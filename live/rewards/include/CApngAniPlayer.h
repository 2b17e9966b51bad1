// The control that plays an animated PNG. A 10 ms multimedia timer counts the
// current frame's display time down on the timer thread; when it has run out
// the frame event goes to the user-interface thread through the notify centre,
// which advances the frame and repaints. Decoding belongs to the "apng" skin.
#pragma once

#include <atomic>
#include <memory>

#include "IApngAniCompleted.h"
#include "IRenderTarget.h"
#include "ISkinObj.h"
#include "ITimelineHandler.h"
#include "SWindow.h"
#include "windows.h"

class CApngAniPlayer : public SOUI::SWindow, public SOUI::ITimelineHandler {
    SOUI_CLASS_NAME(CApngAniPlayer, SOUI::SWindow, L"apngAniPlayer")
public:
    CApngAniPlayer();
    ~CApngAniPlayer() override;

    // Loads the file (does not start playing); false leaves the player empty.
    bool InitApng(const wchar_t* pszPath);
    void StartPlayAni();
    void StopPlayAni(bool bRelease);
    void ReleaseApng();
    // Passes after which the animation ends; -1 (the default) or 0: no end.
    void SetLoopCount(int nLoops) { m_nLoopTarget = nLoops; }
    void SetAniCompletedCallBack(std::weak_ptr<IApngAniCompleted> callBack) {
        m_pCompleted = std::move(callBack);
    }
    void SetSingleFrameInterval(int nMs) { m_nSingleFrameInterval = nMs; }
    void SetLogEnabled(bool bEnabled) { m_bLog = bEnabled; }

    // The picture's size, 0 by 0 without one.
    SOUI::CSize GetDesiredSize(int nParentWid, int nParentHei) override;
    SOUI::CSize GetDesiredSize(LPCRECT pRcContainer) override;
    void OnNextFrame() override;
    // On the multimedia timer thread, every 10 ms: counts down and posts the
    // frame event once when the interval runs out.
    virtual void OnTimerTick();

    // Tests.
    int GetCurFrame() const { return m_iCurFrame; }
    int GetNextInterval() const { return m_nNextInterval; }
    bool IsPlaying() const { return m_eventTimerId != 0; }
    SOUI::ISkinObj* GetSkin() const { return m_pSkin; }

    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

protected:
    int OnCreate(LPVOID) override;
    void OnDestroy() override;
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnPaint(SOUI::IRenderTarget* pRT);

private:
    static void CALLBACK _TimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);
    bool _OnEventUpdateNextFrame(SOUI::EventArgs* pEvt);
    void _UpdateNextInterval();
    bool _CheckAniCompleted();
    void _Unsubscribe();

    SOUI::ISkinObj* m_pSkin = nullptr;
    int m_iCurFrame = 0;
    // Counted down by the timer thread, reloaded by the UI thread.
    std::atomic<int> m_nNextInterval{0};
    bool m_bLoaded = false;
    bool m_bLog = false;
    int m_nLoopTarget = -1;
    int m_nLoopsPlayed = 0;
    std::weak_ptr<IApngAniCompleted> m_pCompleted;
    UINT m_eventTimerId = 0;
    int m_nSingleFrameInterval = 3000;
    UINT m_uPeriod = 0;  // the resolution that StartPlayAni began, 0 when none
    bool m_bSubscribed = false;
};
