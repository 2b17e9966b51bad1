/*
 * Plays an APNG picture in a SOUI window. InitApng loads the skin, and showing the window starts a
 * multimedia timer for pictures with more than one frame. Timer ticks run on a system thread and
 * only count the atomic interval down; when it is used up, an event goes through the notify centre
 * to OnNextFrame, which advances the frame, reloads the interval and asks for a repaint. Hiding or
 * destroying the window, or finishing the set number of loops, stops the timer.
 */
#include "CApngAniPlayer.h"

#include <algorithm>

#include "EventUpdateNextFrame.h"
#include "Loglane.h"
#include "MmTimer.h"
#include "SApplication.h"
#include "SNotifyCenter.h"
#include "SSkinAPNG.h"

using namespace SOUI;

// Reads m_bLog, so it works only inside member functions; the arguments are not evaluated while
// logging is off.
#define APNG_LOG(...)                      \
    do {                                   \
        if (m_bLog) {                      \
            Loglane::InfoLog(__VA_ARGS__); \
        }                                  \
    } while (0)

CApngAniPlayer::CApngAniPlayer() = default;

// OnDestroy may have done the same steps before; the timer id, loaded flag and subscribed flag
// keep each resource from being given back twice.
CApngAniPlayer::~CApngAniPlayer() {
    StopPlayAni(false);
    ReleaseApng();
    _Unsubscribe();
}

bool CApngAniPlayer::InitApng(const wchar_t* pszPath) {
    APNG_LOG("CApngAniPlayer::InitApng");
    ReleaseApng();
    SApplication* app = SApplication::getSingletonPtr();
    ISkinObj* skin = app ? app->CreateSkinByName(L"apng") : nullptr;
    if (!skin) {
        return false;
    }
    SSkinAPNG* apng = dynamic_cast<SSkinAPNG*>(skin);
    if (!apng || apng->LoadFromFile(pszPath) == 0) {
        skin->Release();
        return false;
    }
    skin->SetAttribute(L"filterLevel", L"high");
    m_pSkin = skin;
    m_bLoaded = true;
    m_iCurFrame = 0;
    // The desired size comes from the skin, so a wrap-content player needs a new layout once a
    // picture is loaded.
    if (IsWrapContent() && GetParent()) {
        GetParent()->UpdateChildrenPosition();
    }
    _UpdateNextInterval();
    return true;
}

// A frame delay d becomes d * 10, and each tick takes off 10, so a delay of 4 gives 40 and lasts
// four ticks. A delay below 1 falls back to 90, or nine ticks; a single-frame picture may use an
// interval of its own.
void CApngAniPlayer::_UpdateNextInterval() {
    SSkinAPNG* apng = dynamic_cast<SSkinAPNG*>(m_pSkin);
    const int d = apng ? apng->GetFrameDelay(m_iCurFrame) : -1;
    if (d >= 1) {
        m_nNextInterval = d * 10;
    } else if (m_pSkin && m_pSkin->GetStates() == 1) {
        m_nNextInterval = m_nSingleFrameInterval >= 1 ? m_nSingleFrameInterval : 90;
    } else {
        m_nNextInterval = 90;
    }
    Invalidate();
}

void CApngAniPlayer::StartPlayAni() {
    APNG_LOG("CApngAniPlayer::StartPlayAni -> Start TickCount=%d", static_cast<int>(GetTickCount()));
    if (!m_pSkin || m_eventTimerId != 0) {
        return;
    }
    m_iCurFrame = 0;
    m_nLoopsPlayed = 0;
    _UpdateNextInterval();
    // 1 ms resolution where the device allows; without its caps, 1 ms and no
    // raised resolution.
    UINT resolution = 1;
    TIMECAPS tc{};
    if (timeGetDevCaps(&tc, sizeof(tc)) == TIMERR_NOERROR) {
        // Clamped to the device's range: a minimum period of 5 gives 5 here, a minimum of 1 gives
        // 1.
        resolution = std::min(std::max(1u, tc.wPeriodMin), tc.wPeriodMax);
        if (timeBeginPeriod(resolution) == TIMERR_NOERROR) {
            // Kept only when the raise succeeded, since each timeBeginPeriod needs one
            // timeEndPeriod with the same value.
            m_uPeriod = resolution;
        }
    }
    m_eventTimerId = timeSetEvent(10, resolution, &CApngAniPlayer::_TimerProc,
                                  reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (m_eventTimerId == 0 && m_uPeriod != 0) {
        timeEndPeriod(m_uPeriod);
        m_uPeriod = 0;
    }
    APNG_LOG("CApngAniPlayer::StartPlayAni -> m_eventTimerId=%d", static_cast<int>(m_eventTimerId));
}

void CApngAniPlayer::StopPlayAni(bool bRelease) {
    if (m_eventTimerId != 0) {
        // Returns when no tick of this player runs or will start.
        timeKillEvent(m_eventTimerId);
        m_eventTimerId = 0;
        if (m_uPeriod != 0) {
            timeEndPeriod(m_uPeriod);
            m_uPeriod = 0;
        }
    }
    if (bRelease) {
        ReleaseApng();
    }
}

void CApngAniPlayer::ReleaseApng() {
    APNG_LOG("CApngAniPlayer::ReleaseApng");
    if (m_bLoaded && m_pSkin) {
        m_pSkin->Release();
        m_pSkin = nullptr;
        m_bLoaded = false;
    }
    Invalidate();
}

void CALLBACK CApngAniPlayer::_TimerProc(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    if (dwUser) {
        reinterpret_cast<CApngAniPlayer*>(dwUser)->OnTimerTick();
    }
}

void CApngAniPlayer::OnTimerTick() {
    // One frame event per due frame: the tick that uses up the interval posts
    // it; later ticks, while the UI thread is busy, post nothing more (a
    // flood of events for every player would only grow when it is slow).
    const int before = m_nNextInterval.fetch_sub(10);
    // fetch_sub gives the value before the subtraction. From 40 the ticks see 40, 30, 20 and 10,
    // and only the last one posts; from 25 the third tick sees 5 and posts. A tick that sees 0 or
    // less comes after the interval was used up.
    if (before - 10 > 0 || before <= 0) {
        return;
    }
    SNotifyCenter* center = SNotifyCenter::getSingletonPtr();
    if (!center) {
        return;
    }
    auto evt = std::make_shared<EventUpdateNextFrame>(this);
    // The event reaches the other subscribed players too; the target lets them pass it over.
    evt->pTarget = this;
    center->FireEventAsync(evt);
}

bool CApngAniPlayer::_OnEventUpdateNextFrame(EventArgs* pEvt) {
    if (!pEvt || pEvt->GetID() != EventUpdateNextFrame::EventID) {
        return false;
    }
    auto* evt = dynamic_cast<EventUpdateNextFrame*>(pEvt);
    if (!evt || evt->pTarget != this) {
        return false;
    }
    OnNextFrame();
    return true;
}

void CApngAniPlayer::OnNextFrame() {
    // Stale: the interval was reloaded already, or the player stopped (an
    // event queued before the kill).
    if (m_nNextInterval >= 1 || m_eventTimerId == 0) {
        return;
    }
    if (!m_pSkin) {
        return;
    }
    const int n = m_pSkin->GetStates();
    m_iCurFrame += 1;
    APNG_LOG("CApngAniPlayer::OnNextFrame -> m_iCurFrame=%d, nStates=%d, m_nNextInterval=%d", m_iCurFrame, n,
             static_cast<int>(m_nNextInterval));
    if (m_iCurFrame >= n) {
        // A finished pass rests on its last frame: its owner hides it a
        // moment later, and any repaint until then (the video under it
        // repaints all the time) must not flash frame 0.
        m_iCurFrame = n - 1;
        // With 3 frames and a loop target of 1, the frames go 0, 1, 2; the next step reaches 3, is
        // set back to 2, and the first loop completes the target. A target of 0 or less loops
        // without counting.
        if (m_nLoopTarget > 0) {
            m_nLoopsPlayed += 1;
            if (_CheckAniCompleted()) {
                StopPlayAni(false);
                return;
            }
        }
        m_iCurFrame = 0;
    }
    APNG_LOG("CApngAniPlayer::OnNextFrame -> UpdateCurFrame()");
    _UpdateNextInterval();
}

// The callback is held weakly, so its owner must keep it alive; when it is gone the pass still
// counts as finished. It runs before the caller stops the timer, so playback restarted from inside
// it is stopped again right after.
bool CApngAniPlayer::_CheckAniCompleted() {
    if (m_nLoopsPlayed != m_nLoopTarget) {
        return false;
    }
    if (std::shared_ptr<IApngAniCompleted> cb = m_pCompleted.lock()) {
        APNG_LOG("CApngAniPlayer::CheckAniCompleted -> Completed TickCount=%d",
                 static_cast<int>(GetTickCount()));
        cb->OnApngAniCompleted();
    }
    return true;
}

CSize CApngAniPlayer::GetDesiredSize(int, int) {
    return m_pSkin ? m_pSkin->GetSkinSize() : CSize(0, 0);
}

CSize CApngAniPlayer::GetDesiredSize(LPCRECT) {
    return GetDesiredSize(0, 0);
}

BOOL CApngAniPlayer::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_SHOWWINDOW) {
        SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        lResult = 0;
        return TRUE;
    }
    // The base handles the paint first, so the picture lands on top of what it draws.
    if (uMsg == WM_PAINT) {
        SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
        OnPaint(reinterpret_cast<IRenderTarget*>(wParam));
        lResult = 0;
        return TRUE;
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

int CApngAniPlayer::OnCreate(LPVOID) {
    SNotifyCenter* center = SNotifyCenter::getSingletonPtr();
    if (!center) {
        return 0;  // made before the program's notify centre (layout checks): it shows frame 0 only
    }
    // The registration is shared by every player and stays while any lives.
    center->addEvent(EventUpdateNextFrame::EventID, EventUpdateNextFrame::GetClassName());
    m_bSubscribed = center->subscribeEvent(EventUpdateNextFrame::EventID,
                                           Subscriber(&CApngAniPlayer::_OnEventUpdateNextFrame, this), this);
    return 0;
}

void CApngAniPlayer::OnDestroy() {
    StopPlayAni(false);
    ReleaseApng();
    _Unsubscribe();
    SWindow::OnDestroy();
}

void CApngAniPlayer::_Unsubscribe() {
    if (!m_bSubscribed) {
        return;
    }
    m_bSubscribed = false;
    if (SNotifyCenter* center = SNotifyCenter::getSingletonPtr()) {
        center->unsubscribeEvent(EventUpdateNextFrame::EventID, this);
    }
}

// A picture with one frame needs no timer and is just painted. Showing again after a hide starts
// from frame 0, because StartPlayAni resets the frame and loop counters.
void CApngAniPlayer::OnShowWindow(BOOL bShow, UINT) {
    if (!bShow) {
        StopPlayAni(false);
    } else if (m_pSkin && m_pSkin->GetStates() > 1) {
        StartPlayAni();
    }
}

void CApngAniPlayer::OnPaint(IRenderTarget* pRT) {
    if (!m_pSkin || !pRT) {
        return;
    }
    APNG_LOG("CApngAniPlayer::OnPaint");
    CRect rc = GetWindowRect();
    m_pSkin->DrawByIndex(pRT, &rc, m_iCurFrame);
}
