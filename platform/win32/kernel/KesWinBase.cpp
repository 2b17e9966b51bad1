// Last error, events, threads, waits, critical sections and time of our
// Win32 subset.
#include <windows.h>

#include "CHandleTable.h"
#include "CThreadQueue.h"
#include "KesClock.h"

#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using KesWin32::CHandleTable;
using KesWin32::CKernelObject;

namespace {

// Each thread has its own value, so a failure on one thread does not disturb what another reads.
thread_local DWORD t_lastError = 0;

// These two are fixed values and not entries of the handle table, so CloseHandle has to recognise
// them itself.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

CHandleTable& Handles() {
    return CHandleTable::Instance();
}

// Body of each thread made by CreateThread. It reports its id, waits while suspended, runs the
// start routine without the lock, and then publishes the exit code.
void ThreadMain(const std::shared_ptr<CKernelObject>& object, LPTHREAD_START_ROUTINE start,
                LPVOID parameter) {
    {
        std::unique_lock<std::mutex> lock(Handles().Lock());
        object->threadId = GetCurrentThreadId();
        // Set before the wait for resumption, because CreateThread blocks until it is true. The
        // other order would hang the creation of a suspended thread.
        object->started = true;
        Handles().Changed().notify_all();
        Handles().Changed().wait(lock, [&] { return !object->suspended; });
    }
    DWORD code = start(parameter);
    // The thread's queue and windows end before its handle is signalled, so
    // a waiter on the handle sees them gone.
    KesWin32::CThreadQueue::EndCurrentThread();
    std::lock_guard<std::mutex> guard(Handles().Lock());
    // The code is stored before the object is signalled and under the same lock, so whoever waited
    // on the handle reads the final value.
    object->exitCode = code;
    object->signaled = true;
    Handles().SignalledLocked();
}

// Carries the start routine and its argument through CreateThread's single parameter, since the
// two routine types differ.
struct BeginThreadArgs {
    unsigned(WINAPI* start)(void*);
    void* argList;
};

DWORD WINAPI BeginThreadTrampoline(LPVOID parameter) {
    // Copied and freed before the routine runs, so nothing leaks if that routine never returns.
    BeginThreadArgs args = *static_cast<BeginThreadArgs*>(parameter);
    delete static_cast<BeginThreadArgs*>(parameter);
    return args.start(args.argList);
}

// Needs the handle lock held. It sets the last error itself, so callers only have to return FALSE
// on null.
std::shared_ptr<CKernelObject> EventLocked(HANDLE handle) {
    auto object = Handles().GetLocked(handle);
    if (!object || object->kind != CKernelObject::Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

}  // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    std::lock_guard<std::mutex> guard(Handles().Lock());
    if (name != nullptr && *name != L'\0') {
        // A name already in use gives a new handle to the same object. The manualReset and
        // initialState arguments are then ignored, and ERROR_ALREADY_EXISTS is how the caller
        // learns of it.
        auto existing = Handles().FindNamedLocked(name);
        if (existing) {
            HANDLE handle = Handles().AddLocked(existing);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    auto event = std::make_shared<CKernelObject>(CKernelObject::Kind::Event);
    event->manualReset = manualReset != FALSE;
    event->signaled = initialState != FALSE;
    event->name = name != nullptr ? name : L"";
    SetLastError(ERROR_SUCCESS);
    return Handles().AddLocked(event);
}

BOOL SetEvent(HANDLE handle) {
    std::lock_guard<std::mutex> guard(Handles().Lock());
    auto event = EventLocked(handle);
    if (!event) {
        return FALSE;
    }
    event->signaled = true;
    Handles().SignalledLocked();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    std::lock_guard<std::mutex> guard(Handles().Lock());
    auto event = EventLocked(handle);
    if (!event) {
        return FALSE;
    }
    // Nobody is woken, since clearing an event cannot complete a wait.
    event->signaled = false;
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<CKernelObject>(CKernelObject::Kind::Thread);
    // Of the creation flags only CREATE_SUSPENDED has an effect; the stack size and security
    // attributes are ignored.
    object->suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    HANDLE handle = Handles().Add(object);
    try {
        // The detached thread holds its own shared pointer to the object, so closing the handle
        // early does not pull the object away from under it.
        std::thread(ThreadMain, object, start, parameter).detach();
    } catch (const std::system_error&) {
        Handles().Remove(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(Handles().Lock());
    // Waits for ThreadMain to report, so the thread id is known on return even for a suspended
    // thread. The predicate is needed because this condition variable also announces unrelated
    // changes.
    Handles().Changed().wait(lock, [&] { return object->started; });
    if (threadId != nullptr) {
        *threadId = object->threadId;
    }
    return handle;
}

uintptr_t _beginthreadex(void*, unsigned, unsigned(WINAPI* start)(void*), void* argList, unsigned initFlag,
                         unsigned* threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The trampoline frees this once the thread runs. Only when CreateThread fails, and so no
    // thread will ever run, is it deleted here.
    auto* args = new BeginThreadArgs{start, argList};
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, 0, BeginThreadTrampoline, args, initFlag, &id);
    if (handle == nullptr) {
        delete args;
        return 0;
    }
    if (threadId != nullptr) {
        *threadId = id;
    }
    return reinterpret_cast<uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE handle) {
    std::lock_guard<std::mutex> guard(Handles().Lock());
    auto object = Handles().GetLocked(handle);
    if (!object || object->kind != CKernelObject::Kind::Thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    // Suspension is a flag and not a count: the first call on a thread created suspended returns
    // 1, the next one returns 0.
    DWORD previous = object->suspended ? 1 : 0;
    object->suspended = false;
    Handles().Changed().notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    std::lock_guard<std::mutex> guard(Handles().Lock());
    auto object = Handles().GetLocked(handle);
    if (!object || object->kind != CKernelObject::Kind::Thread || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->exitCode;
    return TRUE;
}

DWORD GetCurrentThreadId() {
    // Asked of the kernel once per thread and then cached. Thread ids are never 0, which lets a
    // critical section use 0 for no owner.
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess() {
    return kCurrentProcess;
}

HANDLE GetCurrentThread() {
    return kCurrentThread;
}

// Checks all objects under the handle lock, sleeps until something changes and checks again. The
// lock is held from a successful check through Consume, so two waiters cannot both take one
// auto-reset signal.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Fixed before the loop, so repeated wake-ups do not lengthen the wait. For INFINITE the value
    // is a filler that is never used.
    auto deadline = std::chrono::steady_clock::now() + (milliseconds == INFINITE
                                                            ? std::chrono::steady_clock::duration::zero()
                                                            : KesClock::ToReal(milliseconds));
    std::unique_lock<std::mutex> lock(Handles().Lock());
    // The shared pointers keep the objects alive even if another thread closes a handle during the
    // wait.
    std::vector<std::shared_ptr<CKernelObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = Handles().GetLocked(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object);
    }
    bool timedOut = false;
    for (;;) {
        if (waitAll) {
            bool all = true;
            for (const auto& object : objects) {
                all = all && object->IsSignaled();
            }
            // Nothing is consumed until every object is signalled. With the first signalled and
            // the second not, the first stays available to other waiters.
            if (all) {
                for (const auto& object : objects) {
                    object->Consume();
                }
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest index wins: with objects 1 and 2 signalled, object 1 is consumed,
            // WAIT_OBJECT_0 + 1 is returned and object 2 is left alone.
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->IsSignaled()) {
                    objects[i]->Consume();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        // A timeout of 0 gets here after one check, so it polls without sleeping.
        if (milliseconds == 0 || timedOut) {
            return WAIT_TIMEOUT;
        }
        if (milliseconds == INFINITE) {
            Handles().Changed().wait(lock);
        } else if (Handles().Changed().wait_until(lock, deadline) == std::cv_status::timeout) {
            timedOut = true;  // one last look, then time out
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // With one handle the index is 0, so success is exactly WAIT_OBJECT_0.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
    // The pseudo handles own nothing, so closing them succeeds and changes nothing.
    if (handle == kCurrentProcess || handle == kCurrentThread) {
        return TRUE;
    }
    if (!Handles().Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Win32 lets the owning thread enter again; a plain mutex could block that thread on itself.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    section->RecursionCount = 0;
    section->OwningThread = 0;
}

// The spin count is ignored.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_lock(&section->Mutex);
    // Owner and count are written only while the mutex is held, so they need no other protection.
    section->OwningThread = GetCurrentThreadId();
    ++section->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    // The mutex is recursive, so this also succeeds for a thread that is already inside.
    if (pthread_mutex_trylock(&section->Mutex) != 0) {
        return FALSE;
    }
    section->OwningThread = GetCurrentThreadId();
    ++section->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    // Done before the unlock, as afterwards another thread may already have written its own id.
    // After two enters the first leave brings the count to 1 and keeps the owner; the second
    // clears it.
    if (--section->RecursionCount == 0) {
        section->OwningThread = 0;
    }
    pthread_mutex_unlock(&section->Mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_destroy(&section->Mutex);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        // INFINITE never returns; it sleeps one hour at a time, over and over.
        for (;;) {
            KesClock::SleepMs(3600000);
        }
    }
    KesClock::SleepMs(milliseconds);
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so it wraps after about 49.7 days: 4294967301 ms reads as 5. Unsigned
    // subtraction of two readings still gives the right span across one wrap.
    return static_cast<DWORD>(KesClock::NowMs());
}

ULONGLONG GetTickCount64() {
    return KesClock::NowMs();
}
