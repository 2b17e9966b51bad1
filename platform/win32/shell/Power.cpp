// The keep-awake state of the process.
#include "Power.h"

#include <windows.h>

#include <atomic>

namespace {
const EXECUTION_STATE kKnownFlags =
    ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_USER_PRESENT | ES_AWAYMODE_REQUIRED | ES_CONTINUOUS;

std::atomic<EXECUTION_STATE> g_state{ES_CONTINUOUS};
}  // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    if ((flags & ~kKnownFlags) != 0 ||
        ((flags & ES_AWAYMODE_REQUIRED) != 0 && (flags & ES_CONTINUOUS) == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((flags & ES_CONTINUOUS) == 0) {
        return g_state.load();
    }
    // ES_USER_PRESENT is a one-time signal, never a kept requirement.
    return g_state.exchange(flags & ~ES_USER_PRESENT);
}

namespace KesWin32 {

EXECUTION_STATE GetExecutionState() {
    return g_state.load();
}

}  // namespace KesWin32
