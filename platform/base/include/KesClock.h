// The one clock of the process. Every wait, poll, sleep and tick count of the
// system reads time through here, so that tests can run waits of seconds in
// milliseconds by speeding the clock up. Production runs at scale 1.
//
// A process started by a test can be sped up too: KES_CLOCK_SCALE (a whole
// factor from 1 to 1000000) is read once, at the clock's first use, and
// taken as the starting scale. Anything else there leaves the scale at 1.
#pragma once

#include <chrono>
#include <cstdint>

namespace KesClock {

// Monotonic milliseconds of clock time since the first use of the clock.
uint64_t NowMs();

// Sleeps for `ms` milliseconds of clock time.
void SleepMs(uint64_t ms);

// The real duration that a wait of `ms` clock milliseconds lasts; use it with
// condition_variable::wait_for and the like.
std::chrono::steady_clock::duration ToReal(uint64_t ms);

// Tests: one clock millisecond lasts 1/factor real milliseconds from now on.
// The clock stays continuous across a change. A factor of 0 counts as 1.
void SetScaleForTesting(uint32_t factor);
uint32_t GetScaleForTesting();

}  // namespace KesClock
