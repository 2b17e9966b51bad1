// The message queue of one thread: posted messages in order, messages sent
// from other threads, the quit flag and the thread's timers. Created on the
// thread's first message call and ended with the thread (or by
// EndCurrentThread): pending sends are then answered with 0 and remaining
// posted messages go to their discard procedure.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CStreamSpin.h"

namespace KesWin32 {

class CWin32Window;

class CThreadQueue : public std::enable_shared_from_this<CThreadQueue> {
public:
    explicit CThreadQueue(DWORD threadId);

    // The calling thread's queue, created on first use.
    static std::shared_ptr<CThreadQueue> Current();
    // The queue of a thread, or null when it has none (or has ended).
    static std::shared_ptr<CThreadQueue> Find(DWORD threadId);
    // Ends the calling thread's queue now (threads of CreateThread do this
    // before their handle is signalled).
    static void EndCurrentThread();

    DWORD ThreadId() const { return m_threadId; }

    // False when the thread has ended. `origin`: the other process the
    // message came from (the bus), 0 for this process.
    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin = 0);
    void PostQuit(int exitCode);

    // Called on the sending thread: hands the message to this queue's
    // thread and waits for its answer, handling sends to the caller
    // meanwhile. `callerQueue` is the sending thread's own queue. With a
    // time-out (clock milliseconds, INFINITE for none) false when it passed;
    // the message is still handled later.
    bool SendFromOtherThread(const std::shared_ptr<CThreadQueue>& callerQueue, HWND window, UINT message,
                             WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result,
                             DWORD origin = 0);
    // Handles every message that other threads have sent to this thread.
    void HandleIncomingSends();
    // Called on this queue's thread: waits until `done` holds (checked under
    // the queue's lock), handling sends to this thread meanwhile. Whoever
    // makes `done` true calls Wake afterwards. False when timeoutMs clock
    // milliseconds (INFINITE for none) passed first.
    bool WaitHandlingSends(const std::function<bool()>& done, DWORD timeoutMs);
    void Wake();

    // Peek/Get: handles incoming sends, then looks for a message matching
    // the filter; waits at most `waitMs` clock milliseconds for one (0: no
    // wait, INFINITE: no limit). True with *msg filled when one was found.
    bool Take(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax, bool remove, DWORD waitMs);

    void SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool KillTimer(HWND window, UINT_PTR id);
    bool HasThreadTimer(UINT_PTR id);
    // The window is gone: its timers stop and its queued messages are discarded.
    void ForgetWindow(HWND window);

private:
    struct SentMessage {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD origin = 0;
        LRESULT result = 0;
        bool done = false;
        std::shared_ptr<CThreadQueue> sender;
    };
    struct TimerEntry {
        HWND window;
        UINT_PTR id;
        uint64_t interval;
        uint64_t due;
        TIMERPROC proc;
    };

    static void _Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
    // Posts one thread WM_NULL unless one is queued already.
    void _PostWakeOnce();
    bool _TakeLocked(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax, bool remove, uint64_t now,
                     std::vector<MSG>* discarded);
    uint64_t _NextTimerDueLocked() const;
    // The display thread's wait: sleeps in GLib's descriptors (and the
    // display's wake-up) until a change past `seen`, GLib's work or `wakeAt`
    // (clock ms; max: none). Called and returns with `lock` held.
    void _WaitWithGLib(std::unique_lock<std::mutex>& lock, uint64_t seen, uint64_t wakeAt, uint64_t now);
    // Called after each change the owner may wait for: ends its wait,
    // whether on the condition or in GLib's descriptors.
    void _WakeOwner();
    // Whether a message's window (none counts) is still in the table, for
    // a message the owner has taken out.
    bool _WindowStillListed(HWND window);
    void _End();

    const DWORD m_threadId;
    std::mutex m_lock;
    std::condition_variable m_wake;
    // Bumped (under m_lock) on every change a waiter may care about; read
    // without the lock while the owner spins for the next message.
    std::atomic<uint64_t> m_changes{0};
    // The owner thread's own: whether its messages come in a stream, and
    // its spin for the next one.
    KesBase::CStreamSpin m_spin;
    std::deque<MSG> m_posted;
    // The owner thread's own, read and changed only there: posted messages
    // it has moved out of m_posted in one go, older than any still there.
    std::deque<MSG> m_ready;
    // The owner's: its windows go only on its own thread (ForgetWindow
    // counts them), so the last window found listed stays so while the
    // count stands, which spares a look-up in the shared table per message.
    uint64_t m_windowsGone = 0;
    uint64_t m_windowsGoneAtCheck = 0;
    HWND m_listedWindow = nullptr;
    std::deque<std::shared_ptr<SentMessage>> m_incoming;
    std::atomic<bool> m_hasIncoming{false};  // m_incoming is not empty (set under m_lock)
    std::vector<TimerEntry> m_timers;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_ended = false;
    // The owner sleeps in _WaitWithGLib (set and cleared under m_lock).
    std::atomic<bool> m_glibWaiting{false};
    // When GLib's work last ran here (steady ms; -1: never); display thread only.
    int64_t m_pumpedAtMs = -1;
};

// Hands messages that will never reach a window procedure to the discard
// procedure registered for their number (KesSetDiscardProc).
void DiscardMessage(const MSG& msg);
// Calls a window's procedure on the calling thread (which must own it);
// while it runs, KesGetMessageSenderProcess answers `origin`.
LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin = 0);
// The same for a window already looked up in the table.
LRESULT CallFoundWindow(const CWin32Window& window, UINT message, WPARAM wParam, LPARAM lParam,
                        DWORD origin = 0);
// Post and send on behalf of another process (the bus): the window procedure
// can tell where the message came from.
BOOL PostFromProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin);
LRESULT SendFromProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin);
// The origin of the message being handled on the calling thread.
DWORD CurrentMessageOrigin();
void SetDiscardProc(UINT messageFirst, UINT messageLast, KES_DISCARDPROC proc);

}  // namespace KesWin32
