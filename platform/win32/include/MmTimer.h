// Multimedia timers (winmm): the timer resolution, counted, and timer events
// that call back on the one timer thread of the process. The thread runs on
// KesClock and is joined when the last event goes.
#pragma once

#include "windows.h"

typedef UINT MMRESULT;

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define MMSYSERR_INVALPARAM 11

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001

typedef struct timecaps_tag {
    UINT wPeriodMin;
    UINT wPeriodMax;
} TIMECAPS, *LPTIMECAPS;

typedef void(CALLBACK* LPTIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                                       DWORD_PTR dw2);

// The range of resolutions (1 ms to 1000000 ms); TIMERR_NOCANDO for a null or
// short structure.
MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);
// Raises the resolution; every begin needs an end with the same period.
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
// A timer event after uDelay ms, once (TIME_ONESHOT) or every uDelay ms
// (TIME_PERIODIC); the callback runs on the timer thread. The id, or 0 for a
// delay of 0 or no callback. The resolution is accepted and not needed here.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent);
// Cancels an event. Returns when no callback of it runs or will start; from
// inside its own callback it returns at once.
MMRESULT timeKillEvent(UINT uTimerID);
