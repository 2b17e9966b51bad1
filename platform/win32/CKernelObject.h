// A waitable kernel object of the process: an event or a thread. Its state
// is guarded by the handle table's lock and watched through its condition.
#pragma once

#include <windows.h>

#include <string>

namespace KesWin32 {

class CKernelObject {
public:
    enum class Kind { Event, Thread };

    explicit CKernelObject(Kind kind) : kind(kind) {}

    const Kind kind;
    bool manualReset = true;  // a thread stays signalled once it has ended
    bool signaled = false;
    std::wstring name;  // named events only

    // Threads.
    DWORD threadId = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool suspended = false;
    bool started = false;  // the thread has published its id

    // A wait on it succeeds now; an auto-reset event is taken by the waiter.
    bool IsSignaled() const { return signaled; }
    void Consume() {
        if (!manualReset) {
            signaled = false;
        }
    }
};

}  // namespace KesWin32
