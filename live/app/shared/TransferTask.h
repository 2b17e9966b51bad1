// What every queued transfer of the download and upload pools carries: its
// retry allowance, kind, place in the pool and the caller's two values.
#pragma once

#include <cstdint>

#include "TransferStatus.h"

namespace NSNET {

struct TransferTask {
    int8_t maxRetries = 0;  // further attempts after a failed one, negative for no limit
    int8_t retryCount = 0;
    uint16_t kind = 0;
    int state = TASK_WAITING;  // guarded by the pool's lock
    intptr_t user1 = 0;
    intptr_t user2 = 0;
};

}  // namespace NSNET
