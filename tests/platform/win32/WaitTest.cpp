// Events, thread handles, time-outs and critical sections.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Follows one manual-reset event from unset to set, reset and closed, with three threads waiting
// on it along the way.
TEST(Win32Waits, ManualResetEventReleasesEveryWaiterAndStaysSet) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 30));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // The long limit matters only on failure: a lost wake-up then shows as a count below 3
            // instead of a test that hangs.
            if (WaitForSingleObject(event, 10000) == WAIT_OBJECT_0) {
                ++released;
            }
        });
    }
    // Some waiters may not have reached their wait yet. That does no harm, since the event stays
    // set and late ones pass straight through.
    EXPECT_TRUE(SetEvent(event));
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(3, released.load());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    EXPECT_TRUE(CloseHandle(event));
    // A closed handle gives WAIT_FAILED, not a time-out, and the error code has to be read before
    // another call can replace it.
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(event, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(SetEvent(event));
}

TEST(Win32Waits, AutoResetEventReleasesOneWaitPerSet) {
    // Created already set, so the first wait succeeds and uses up the signal, and the second finds
    // nothing.
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));

    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {event, other};
    SetEvent(other);
    // When waiting for any of several handles, the result carries the index of the one that was
    // signalled; other is at index 1.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, 0));
    SetEvent(event);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, TRUE, 0));  // only one is set
    SetEvent(other);
    // Only other was set again since the failed wait for both. Success here proves that the failed
    // wait did not use up the signal of event.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, FALSE, 0));  // both taken

    // A set from another thread wakes a waiter.
    std::thread setter([event] { SetEvent(event); });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 10000));
    setter.join();

    // A named event is one object within the process.
    HANDLE named = CreateEventW(nullptr, TRUE, FALSE, L"KesTestNamedEvent");
    HANDLE again = CreateEventW(nullptr, TRUE, FALSE, L"KesTestNamedEvent");
    // The second create succeeds and returns a usable handle; this code is the one sign that the
    // name was already taken. It must be read before SetEvent is called.
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    SetEvent(named);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(again, 0));
    // The two handles to the named event are closed separately, as each create needs its own
    // close.
    for (HANDLE handle : {event, other, named, again}) {
        CloseHandle(handle);
    }
}

TEST(Win32Waits, ThreadHandleIsSignalledWithItsExitCode) {
    // Holds the new thread in its wait, so the checks for a running thread below do not depend on
    // timing.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            WaitForSingleObject(static_cast<HANDLE>(param), 10000);
            return 17;
        },
        go, 0, &threadId);
    ASSERT_NE(nullptr, thread);
    EXPECT_NE(0u, threadId);
    EXPECT_NE(GetCurrentThreadId(), threadId);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(STILL_ACTIVE, code);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 20));
    SetEvent(go);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(17u, code);
    CloseHandle(thread);

    unsigned beginId = 0;
    // The same variable receives the thread's id and is passed as its argument. The thread is
    // created suspended so that the id is in place before the thread reads it and returns id + 1.
    uintptr_t begun = _beginthreadex(
        nullptr, 0, [](void* param) -> unsigned { return *static_cast<unsigned*>(param) + 1; }, &beginId,
        CREATE_SUSPENDED, &beginId);
    ASSERT_NE(0u, begun);
    // ResumeThread returns the suspend count from before the call, so 1 means that the thread was
    // suspended and now runs.
    EXPECT_EQ(1u, ResumeThread(reinterpret_cast<HANDLE>(begun)));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reinterpret_cast<HANDLE>(begun), 10000));
    EXPECT_TRUE(GetExitCodeThread(reinterpret_cast<HANDLE>(begun), &code));
    EXPECT_NE(0u, code);
    CloseHandle(reinterpret_cast<HANDLE>(begun));
    CloseHandle(go);
}

TEST(Win32Waits, CriticalSectionIsRecursiveAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);  // the owner may enter again
    std::atomic<bool> otherGotIn{false};
    // The attempt must come from another thread, since the owner's own would succeed. Trying
    // instead of entering lets the thread end at once, so the join cannot block.
    std::thread other([&] { otherGotIn = TryEnterCriticalSection(&section) != FALSE; });
    other.join();
    EXPECT_FALSE(otherGotIn.load());
    // Two entries need two leaves; after a single one the section would still be owned and the
    // workers below would wait for ever.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);

    // A plain long on purpose: the section alone protects it. Four workers adding 2000 each must
    // reach 8000, and overlapping additions could lose some.
    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(8000, counter);
    DeleteCriticalSection(&section);
}

TEST(Win32Waits, EventCallsRefuseHandlesOfOtherKinds) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(nullptr, process);
    // A failed snapshot is reported as INVALID_HANDLE_VALUE, while the other two calls return
    // null.
    ASSERT_NE(INVALID_HANDLE_VALUE, snapshot);
    ASSERT_NE(nullptr, mutex);
    for (HANDLE handle : {process, snapshot, mutex}) {
        SetLastError(0);
        EXPECT_FALSE(SetEvent(handle));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_FALSE(ResetEvent(handle));
    }
    // A running process is not signalled by the refused SetEvent; snapshots
    // and mutexes are nothing to wait on here.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(snapshot, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(mutex, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_TRUE(CloseHandle(process));
    EXPECT_TRUE(CloseHandle(snapshot));
    EXPECT_TRUE(CloseHandle(mutex));
}

}  // namespace
