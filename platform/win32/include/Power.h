// The keep-awake state of our Win32 subset. This platform has no sleep
// control to drive, so the state is kept for the process and readable by the
// program's tests: what the system would be asked to keep on.
#pragma once

#include "KesWinDef.h"

typedef DWORD EXECUTION_STATE;

#define ES_SYSTEM_REQUIRED 0x00000001u
#define ES_DISPLAY_REQUIRED 0x00000002u
#define ES_USER_PRESENT 0x00000004u
#define ES_AWAYMODE_REQUIRED 0x00000040u
#define ES_CONTINUOUS 0x80000000u

// Power events sent to top-level windows; answering BROADCAST_QUERY_DENY to
// PBT_APMQUERYSUSPEND refuses the suspension.
#define WM_POWERBROADCAST 0x0218
#define PBT_APMQUERYSUSPEND 0x0000
#define BROADCAST_QUERY_DENY 0x424D5144

// With ES_CONTINUOUS the given requirements replace the kept ones until the
// next call with ES_CONTINUOUS; without it they only reset the idle timers
// once and the kept state stays. Returns the state before the call, or 0
// for unknown flags or away mode without ES_CONTINUOUS (nothing changes).
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

#ifdef __cplusplus
namespace KesWin32 {
// The kept state: ES_CONTINUOUS plus the requirements in force.
EXECUTION_STATE GetExecutionState();
}  // namespace KesWin32
#endif
