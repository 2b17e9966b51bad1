/*
 * Passes the tests' timer controls on to KesMmTimerControl; each getter fetches the state anew and
 * returns one field.
 */
#include "MmTimerTesting.h"

#include "MmTimerControl.h"

namespace KesMmTimerTesting {

namespace {

// Fails without writing to the caller's structure.
MMRESULT FailingDevCaps(LPTIMECAPS, UINT) {
    return TIMERR_NOCANDO;
}

}  // namespace

void Hold(bool held) {
    KesMmTimerControl::SetManualTime(held);
}

void Step(uint32_t ms) {
    KesMmTimerControl::AdvanceManualTime(ms);
}

void FailDevCaps(bool fail) {
    // Null takes the failing source out again.
    KesMmTimerControl::SetDevCapsSource(fail ? &FailingDevCaps : nullptr);
}

int GetBegunPeriods() {
    return KesMmTimerControl::GetState().begunPeriods;
}

int GetEventCount() {
    return KesMmTimerControl::GetState().events;
}

bool IsThreadAlive() {
    return KesMmTimerControl::GetState().threadAlive;
}

}  // namespace KesMmTimerTesting
