// Test controls of the multimedia timers: a hold under which events fire only
// when a test steps the timer's time, and the state a test checks.
#pragma once

#include <cstdint>

namespace KesMmTimerTesting {

// While held, the timer's time stands still; Step moves it on.
void Hold(bool held);
// Moves the held time on by ms and returns when every event due by then has
// fired (in due order, on the timer thread). A periodic event of 10 ms fires
// once per Step(10).
void Step(uint32_t ms);
// Makes timeGetDevCaps fail (or work again).
void FailDevCaps(bool fail);
// Periods begun and not yet ended, over all periods.
int GetBegunPeriods();
// Events alive, and whether the timer thread exists (not yet joined).
int GetEventCount();
bool IsThreadAlive();

}  // namespace KesMmTimerTesting
