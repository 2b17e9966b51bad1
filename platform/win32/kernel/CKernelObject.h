// A kernel object of the process behind a handle: an event, a thread, a
// process, a mutex, a process snapshot or an open file. Its state is guarded by the handle
// table's lock and watched through its condition. Processes, mutexes and
// snapshots are subclasses that carry their own data; their kind keeps the
// calls meant for another kind (SetEvent on a process handle, a wait on a
// snapshot) from acting on them.
#pragma once

#include <windows.h>

#include <string>

namespace KesWin32 {

class CKernelObject {
public:
    enum class Kind { Event, Thread, Process, Mutex, Snapshot, File };

    explicit CKernelObject(Kind kind) : kind(kind) {}
    virtual ~CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;

    const Kind kind;
    bool manualReset = true;  // threads and processes stay signalled once they have ended
    bool signaled = false;
    std::wstring name;  // named events only

    // Threads.
    DWORD threadId = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool suspended = false;
    bool started = false;  // the thread has published its id

    // What WaitForSingleObject may wait on here. Waiting on a mutex is not
    // part of this subset, and a snapshot is no waitable object on Windows.
    bool IsWaitable() const { return kind == Kind::Event || kind == Kind::Thread || kind == Kind::Process; }
    // A wait on it succeeds now; an auto-reset event is taken by the waiter.
    bool IsSignaled() const { return signaled; }
    void Consume() {
        if (!manualReset) {
            signaled = false;
        }
    }
};

}  // namespace KesWin32
