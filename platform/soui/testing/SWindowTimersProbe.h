// Tests: the window timers alive, read from the timers' gauge.
#pragma once

namespace SOUI {

// The number of window timers alive in the process.
int CountWindowTimers();

}  // namespace SOUI
