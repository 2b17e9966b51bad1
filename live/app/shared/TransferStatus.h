// Status and state values shared by the download and upload pools.
#pragma once

// What a transfer notify interface is told about one queued transfer.
enum TransferStatus {
    TRANSFER_STARTED = 1,       // sent at the start of every attempt
    TRANSFER_DATA = 2,          // the whole response body (upload pool only)
    TRANSFER_DONE = 3,          // finished successfully
    TRANSFER_FAILED = 4,        // failed after the last attempt
    TRANSFER_NOT_MODIFIED = 9,  // a conditional download answered 304
};

// Where a queued transfer stands inside its pool.
enum TaskState {
    TASK_WAITING = 0,   // in the list, not yet taken
    TASK_TAKEN = 1,     // picked by a worker
    TASK_RUNNING = 2,   // transfer in progress
    TASK_DONE = 3,      // succeeded, final notification not yet sent
    TASK_FAILED = 4,    // failed for good, final notification not yet sent
    TASK_FINISHED = 6,  // removed from the list at the next walk
};
