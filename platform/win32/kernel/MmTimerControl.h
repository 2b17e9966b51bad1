// The multimedia timers' one seam, for whoever drives time by hand (the
// testing target and the frame-by-frame benchmarks install it): a manual time
// base under which events fire only as that time is moved on, the source of
// the device capabilities, and a snapshot of the timers' state. Private to the
// library and its testing target; programs never call it.
#pragma once

#include "MmTimer.h"

#include <cstdint>

namespace KesMmTimerControl {

// On: the timers' time stands still until AdvanceManualTime moves it; off:
// they go on from the clock's time, keeping what was left of their waits.
void SetManualTime(bool manual);
// Moves the manual time on by ms and returns when every event due by then has
// fired (in due order, on the timer thread). No effect on the clock's time.
void AdvanceManualTime(uint32_t ms);

// Where timeGetDevCaps takes its answer from; nullptr restores the built-in
// capabilities.
typedef MMRESULT (*DevCapsSource)(LPTIMECAPS ptc, UINT cbtc);
void SetDevCapsSource(DevCapsSource source);

struct TimerState {
    int begunPeriods = 0;      // periods begun and not yet ended, over all periods
    int events = 0;            // events alive
    bool threadAlive = false;  // the timer thread exists (not yet joined)
};
TimerState GetState();

}  // namespace KesMmTimerControl
