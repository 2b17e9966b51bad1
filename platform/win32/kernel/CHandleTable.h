// The process-wide table of kernel object handles. One lock and one
// condition serve every wait, which keeps waits on several objects simple;
// the process has few waiting threads.
#pragma once

#include "CKernelObject.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace KesWin32 {

class CHandleTable {
public:
    static CHandleTable& Instance();

    std::mutex& Lock() { return m_lock; }
    // Waited on (under Lock) by the kernel waits and by CreateThread for its
    // thread's start; SignalledLocked notifies it, as does a thread that
    // starts or resumes.
    std::condition_variable& Changed() { return m_changed; }
    // An object may have become signalled (Lock held): wakes the kernel
    // waits and calls the wakers of the message waits.
    void SignalledLocked();
    // A message wait (MsgWaitForMultipleObjects with objects) sleeps in its
    // thread's message queue, not on Changed: `wake` is called under Lock
    // at each SignalledLocked until the token is removed.
    uint64_t AddWaker(std::function<void()> wake);
    void RemoveWaker(uint64_t token);

    HANDLE Add(const std::shared_ptr<CKernelObject>& object);
    std::shared_ptr<CKernelObject> Get(HANDLE handle);        // takes Lock
    std::shared_ptr<CKernelObject> GetLocked(HANDLE handle);  // Lock held
    bool Remove(HANDLE handle);
    // Named events: the living object of that name, if any (Lock held).
    std::shared_ptr<CKernelObject> FindNamedLocked(const std::wstring& name);
    HANDLE AddLocked(const std::shared_ptr<CKernelObject>& object);

private:
    CHandleTable() = default;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<uintptr_t, std::shared_ptr<CKernelObject>> m_objects;
    uintptr_t m_next = 0x1000;
    std::map<uint64_t, std::function<void()>> m_wakers;
    uint64_t m_nextWaker = 1;
};

}  // namespace KesWin32
