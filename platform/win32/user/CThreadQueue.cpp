#include "CThreadQueue.h"
#include "MouseHooks.h"

#include <windows.h>

#include "CDisplay.h"
#include "CWindowTable.h"
#include "KesClock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>

namespace KesWin32 {

namespace {

// After a dispatch of GLib's work, messages that wait are taken for this
// long before GLib's work runs again (real time: GLib's is real).
constexpr int64_t kMessageShareMs = 8;
// Without a descriptor to wake the display thread, GLib's work is looked for
// this often while the thread waits.
constexpr int64_t kGLibTurnMs = 10;

struct QueueRegistry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<CThreadQueue>> queues;
};

QueueRegistry& Registry() {
    static QueueRegistry* registry = new QueueRegistry();
    return *registry;
}

struct DiscardEntry {
    UINT first;
    UINT last;
    KES_DISCARDPROC proc;
};

struct DiscardRegistry {
    std::mutex lock;
    std::vector<DiscardEntry> entries;
};

DiscardRegistry& Discards() {
    static DiscardRegistry* registry = new DiscardRegistry();
    return *registry;
}

// Ends the thread's queue when the thread ends, so that senders waiting on
// it are released and its windows leave the table.
struct QueueHolder {
    std::shared_ptr<CThreadQueue> queue;
    ~QueueHolder() {
        if (queue) {
            CThreadQueue::EndCurrentThread();
        }
    }
};

thread_local QueueHolder t_holder;

// The origin of the message whose window procedure runs on this thread now.
thread_local DWORD t_messageOrigin = 0;

// Sets the origin for one window procedure call and puts the outer one back.
class COriginScope {
public:
    explicit COriginScope(DWORD origin) : m_outer(t_messageOrigin) { t_messageOrigin = origin; }
    ~COriginScope() { t_messageOrigin = m_outer; }
    COriginScope(const COriginScope&) = delete;
    COriginScope& operator=(const COriginScope&) = delete;

private:
    DWORD m_outer;
};

bool WindowMatches(HWND candidate, HWND filter) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        return candidate == nullptr;
    }
    return filter == nullptr || candidate == filter;
}

bool RangeMatches(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

uint64_t SteadyNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

int64_t SteadyNowMs() {
    return static_cast<int64_t>(SteadyNs() / 1000000);
}

MSG MakeMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(KesClock::NowMs());
    return msg;
}

}  // namespace

CThreadQueue::CThreadQueue(DWORD threadId) : m_threadId(threadId) {}

std::shared_ptr<CThreadQueue> CThreadQueue::Current() {
    if (!t_holder.queue) {
        auto queue = std::make_shared<CThreadQueue>(GetCurrentThreadId());
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.queues[queue->ThreadId()] = queue;
        t_holder.queue = queue;
    }
    return t_holder.queue;
}

std::shared_ptr<CThreadQueue> CThreadQueue::Find(DWORD threadId) {
    QueueRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.queues.find(threadId);
    return it == registry.queues.end() ? nullptr : it->second.lock();
}

void CThreadQueue::EndCurrentThread() {
    std::shared_ptr<CThreadQueue> queue = std::move(t_holder.queue);
    if (queue) {
        queue->_End();
    }
}

bool CThreadQueue::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin) {
    MSG msg = MakeMsg(window, message, wParam, lParam);
    msg.lPrivate = origin;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended) {
            return false;
        }
        m_posted.push_back(msg);
        ++m_changes;
    }
    // Woken after the lock is free: a thread woken under it would at once
    // wait again for the lock, twice the switches per message. The queue is
    // kept alive by the poster's reference.
    _WakeOwner();
    return true;
}

void CThreadQueue::_PostWakeOnce() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ended) {
        return;
    }
    for (const std::deque<MSG>* queue : {&m_ready, &m_posted}) {
        for (const MSG& queued : *queue) {
            if (queued.hwnd == nullptr && queued.message == WM_NULL) {
                return;  // one is waiting already
            }
        }
    }
    m_posted.push_back(MakeMsg(nullptr, WM_NULL, 0, 0));
    ++m_changes;
    _WakeOwner();
}

void CThreadQueue::PostQuit(int exitCode) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_quit = true;
    m_quitCode = exitCode;
    ++m_changes;
    _WakeOwner();
}

bool CThreadQueue::SendFromOtherThread(const std::shared_ptr<CThreadQueue>& callerQueue, HWND window,
                                       UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                                       LRESULT* result, DWORD origin) {
    *result = 0;
    auto sent = std::make_shared<SentMessage>();
    sent->origin = origin;
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = callerQueue;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended) {
            return true;  // answered 0: the thread is gone
        }
        m_incoming.push_back(sent);
        m_hasIncoming.store(true, std::memory_order_release);
        ++m_changes;
        _WakeOwner();
    }
    const bool infinite = timeoutMs == INFINITE;
    const uint64_t deadline = KesClock::NowMs() + (infinite ? 0 : timeoutMs);
    for (;;) {
        // Messages sent to the caller are handled while it waits: this is
        // what keeps two threads that send to each other from deadlocking.
        callerQueue->HandleIncomingSends();
        std::unique_lock<std::mutex> lock(callerQueue->m_lock);
        if (sent->done) {
            *result = sent->result;
            return true;
        }
        if (!callerQueue->m_incoming.empty()) {
            continue;
        }
        auto answeredOrSent = [&] { return sent->done || !callerQueue->m_incoming.empty(); };
        if (infinite) {
            callerQueue->m_wake.wait(lock, answeredOrSent);
            continue;
        }
        uint64_t now = KesClock::NowMs();
        if (now >= deadline) {
            return false;
        }
        callerQueue->m_wake.wait_for(lock, KesClock::ToReal(deadline - now), answeredOrSent);
    }
}

bool CThreadQueue::WaitHandlingSends(const std::function<bool()>& done, DWORD timeoutMs) {
    const bool infinite = timeoutMs == INFINITE;
    const uint64_t deadline = KesClock::NowMs() + (infinite ? 0 : timeoutMs);
    for (;;) {
        HandleIncomingSends();
        std::unique_lock<std::mutex> lock(m_lock);
        if (done()) {
            return true;
        }
        if (!m_incoming.empty()) {
            continue;
        }
        auto ready = [&] { return done() || !m_incoming.empty(); };
        if (infinite) {
            m_wake.wait(lock, ready);
            continue;
        }
        uint64_t now = KesClock::NowMs();
        if (now >= deadline) {
            return false;
        }
        m_wake.wait_for(lock, KesClock::ToReal(deadline - now), ready);
    }
}

void CThreadQueue::Wake() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_changes;
    _WakeOwner();
}

void CThreadQueue::HandleIncomingSends() {
    // Most turns of a loop find no send: they pass without the lock, which
    // the posting threads want. A send that comes just after this look is
    // seen under the lock by every caller before it waits.
    if (!m_hasIncoming.load(std::memory_order_acquire)) {
        return;
    }
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_incoming.empty()) {
                return;
            }
            sent = m_incoming.front();
            m_incoming.pop_front();
            m_hasIncoming.store(!m_incoming.empty(), std::memory_order_release);
        }
        _Complete(sent, CallWindow(sent->window, sent->message, sent->wParam, sent->lParam, sent->origin));
    }
}

void CThreadQueue::_Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
    CThreadQueue& sender = *sent->sender;
    std::lock_guard<std::mutex> guard(sender.m_lock);
    sent->result = result;
    sent->done = true;
    ++sender.m_changes;
    sender._WakeOwner();
}

bool CThreadQueue::Take(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax, bool remove,
                        DWORD waitMs) {
    const bool infinite = waitMs == INFINITE;
    const uint64_t deadline = infinite ? 0 : KesClock::NowMs() + waitMs;
    // GLib's work and the posted messages share the display thread. While
    // GLib's work has just run, a message that waits is taken first: a
    // steady stream of paints (video tiles at 30 frames a second, each paint
    // waiting on the X server) would otherwise let one message through per
    // paint, and a lesson's commands would queue up behind them for seconds.
    bool messagesFirst =
        CDisplay::OnDisplayThread() && m_pumpedAtMs >= 0 && SteadyNowMs() - m_pumpedAtMs < kMessageShareMs;
    for (;;) {
        // On the display thread the loop is also GLib's: its pending work
        // (X events, paints, the browser's) runs here, and the wait below
        // sleeps in GLib's own descriptors, so that its next work wakes this
        // thread itself. A change from before the dispatch ends that wait at
        // once, so no wake falls between the two.
        const bool pumps = CDisplay::OnDisplayThread() && !messagesFirst;
        uint64_t beforePump = 0;
        if (pumps) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                beforePump = m_changes;
            }
            const bool dispatched = CDisplay::Instance().Pump();
            m_pumpedAtMs = SteadyNowMs();
            if (dispatched) {
                // Work of GLib ran inside this wait (a page loaded, a paint):
                // the loop turns once, as it did when the work came by a
                // message, so that its idle step and the conditions it checks
                // between messages see it.
                _PostWakeOnce();
            }
        }
        HandleIncomingSends();
        if (remove && filterWindow == nullptr && filterMin == 0 && filterMax == 0 && !m_ready.empty()) {
            // Messages already moved out of the shared queue come before
            // any still in it: without a filter the first of them is the
            // next message, taken without the lock.
            *msg = m_ready.front();
            m_ready.pop_front();
            if (!_WindowStillListed(msg->hwnd)) {
                DiscardMessage(*msg);  // posted before its window went away
                continue;
            }
            m_spin.NoteTaken();
            RunMouseHooks(*msg, remove);
            return true;
        }
        std::vector<MSG> discarded;
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_incoming.empty()) {
            continue;
        }
        uint64_t now = KesClock::NowMs();
        bool found = _TakeLocked(msg, filterWindow, filterMin, filterMax, remove, now, &discarded);
        if (!discarded.empty()) {
            lock.unlock();
            for (const MSG& dead : discarded) {
                DiscardMessage(dead);
            }
            if (found) {
                if (remove) {
                    m_spin.NoteTaken();
                }
                RunMouseHooks(*msg, remove);
                return true;
            }
            continue;
        }
        if (found) {
            lock.unlock();
            if (remove && !_WindowStillListed(msg->hwnd)) {
                // Posted before its window went away: never delivered.
                DiscardMessage(*msg);
                continue;
            }
            if (remove) {
                m_spin.NoteTaken();
            }
            RunMouseHooks(*msg, remove);
            return true;
        }
        if (messagesFirst) {
            // Nothing waits: GLib's work runs before any wait.
            messagesFirst = false;
            continue;
        }
        if (!infinite && now >= deadline) {
            return false;
        }
        uint64_t wakeAt = infinite ? std::numeric_limits<uint64_t>::max() : deadline;
        if (RangeMatches(WM_TIMER, filterMin, filterMax)) {
            for (const TimerEntry& timer : m_timers) {
                if (WindowMatches(timer.window, filterWindow)) {
                    wakeAt = std::min(wakeAt, timer.due);
                }
            }
        }
        uint64_t seen = pumps ? beforePump : m_changes.load();
        auto changed = [&] { return m_changes != seen; };
        if (!pumps && !changed()) {
            // Messages coming in a stream: the next one is likely within a
            // few microseconds, sooner than a sleeping thread wakes.
            lock.unlock();
            bool came = m_spin.Spin([&] { return m_changes.load(std::memory_order_acquire) != seen; });
            lock.lock();
            if (came) {
                continue;
            }
        }
        if (pumps) {
            _WaitWithGLib(lock, seen, wakeAt, now);
        } else if (wakeAt == std::numeric_limits<uint64_t>::max()) {
            m_wake.wait(lock, changed);
        } else {
            m_wake.wait_for(lock, KesClock::ToReal(wakeAt > now ? wakeAt - now : 1), changed);
        }
    }
}

void CThreadQueue::_WaitWithGLib(std::unique_lock<std::mutex>& lock, uint64_t seen, uint64_t wakeAt,
                                 uint64_t now) {
    if (m_changes != seen) {
        return;
    }
    // Set under the lock that every change takes: a change after this look
    // sees the flag and wakes the wait.
    m_glibWaiting.store(true);
    lock.unlock();
    const auto limit = wakeAt == std::numeric_limits<uint64_t>::max()
                           ? std::chrono::nanoseconds(-1)
                           : std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 KesClock::ToReal(wakeAt > now ? wakeAt - now : 1));
    const bool waited = CDisplay::Instance().WaitForGLib(limit);
    lock.lock();
    m_glibWaiting.store(false);
    if (!waited) {
        // GLib's descriptors cannot be waited on here: its work is looked
        // for in short turns, and a change ends a turn at once.
        std::chrono::nanoseconds turn = std::chrono::milliseconds(kGLibTurnMs);
        if (limit.count() >= 0) {
            turn = std::min(turn, limit);
        }
        m_wake.wait_for(lock, turn, [&] { return m_changes != seen; });
    }
}

void CThreadQueue::_WakeOwner() {
    m_wake.notify_all();
    // Read once the change is made (under its lock or after it): a waiter
    // that has not set the flag yet sees the change itself.
    if (m_glibWaiting.load()) {
        CDisplay::WakeGLibWait();
    }
}

bool CThreadQueue::_WindowStillListed(HWND window) {
    if (window == nullptr || (window == m_listedWindow && m_windowsGone == m_windowsGoneAtCheck)) {
        return true;
    }
    if (!CWindowTable::Instance().Get(window)) {
        return false;
    }
    m_listedWindow = window;
    m_windowsGoneAtCheck = m_windowsGone;
    return true;
}

bool CThreadQueue::_TakeLocked(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax, bool remove,
                               uint64_t now, std::vector<MSG>* discarded) {
    // The owner takes every posted message out of the shared queue at once
    // (posters wait for its lock once for the lot, not once per message);
    // those it has not taken yet stay first in line.
    if (m_ready.empty()) {
        m_ready.swap(m_posted);
    } else {
        m_ready.insert(m_ready.end(), m_posted.begin(), m_posted.end());
        m_posted.clear();
    }
    for (auto it = m_ready.begin(); it != m_ready.end();) {
        if (!WindowMatches(it->hwnd, filterWindow) || !RangeMatches(it->message, filterMin, filterMax)) {
            ++it;
            continue;
        }
        // A message taken out is checked for its window by the caller,
        // outside the lock that the posting threads wait for.
        if (!remove && it->hwnd != nullptr && !CWindowTable::Instance().Get(it->hwnd)) {
            // Posted before its window went away: never delivered.
            discarded->push_back(*it);
            it = m_ready.erase(it);
            continue;
        }
        *msg = *it;
        if (remove) {
            if (it == m_ready.begin()) {
                m_ready.pop_front();
            } else {
                m_ready.erase(it);
            }
        }
        return true;
    }
    if (m_quit && RangeMatches(WM_QUIT, filterMin, filterMax)) {
        *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0);
        if (remove) {
            m_quit = false;
        }
        return true;
    }
    if (RangeMatches(WM_TIMER, filterMin, filterMax)) {
        TimerEntry* due = nullptr;
        for (TimerEntry& timer : m_timers) {
            if (timer.due <= now && WindowMatches(timer.window, filterWindow) &&
                (!due || timer.due < due->due)) {
                due = &timer;
            }
        }
        if (due != nullptr) {
            *msg = MakeMsg(due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
            if (remove) {
                // Missed periods are not made up, as on Windows.
                due->due = now + due->interval;
            }
            return true;
        }
    }
    return false;
}

void CThreadQueue::SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    uint64_t interval = std::max<uint64_t>(elapse, USER_TIMER_MINIMUM);
    std::lock_guard<std::mutex> guard(m_lock);
    uint64_t due = KesClock::NowMs() + interval;
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const TimerEntry& t) { return t.window == window && t.id == id; });
    if (it != m_timers.end()) {
        it->interval = interval;
        it->due = due;
        it->proc = proc;
    } else {
        m_timers.push_back(TimerEntry{window, id, interval, due, proc});
    }
    ++m_changes;
    _WakeOwner();
}

bool CThreadQueue::KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const TimerEntry& t) { return t.window == window && t.id == id; });
    if (it == m_timers.end()) {
        return false;
    }
    m_timers.erase(it);
    ++m_changes;
    return true;
}

bool CThreadQueue::HasThreadTimer(UINT_PTR id) {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const TimerEntry& t) { return t.window == nullptr && t.id == id; });
}

void CThreadQueue::ForgetWindow(HWND window) {
    ++m_windowsGone;
    std::vector<MSG> discarded;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                      [&](const TimerEntry& t) { return t.window == window; }),
                       m_timers.end());
        // On the owner thread (only it destroys its windows): the messages
        // it moved out of the shared queue are its own to look through.
        for (std::deque<MSG>* queue : {&m_ready, &m_posted}) {
            for (auto it = queue->begin(); it != queue->end();) {
                if (it->hwnd == window) {
                    discarded.push_back(*it);
                    it = queue->erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    for (const MSG& msg : discarded) {
        DiscardMessage(msg);
    }
}

void CThreadQueue::_End() {
    std::deque<std::shared_ptr<SentMessage>> sends;
    std::deque<MSG> posted;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
        sends.swap(m_incoming);
        m_hasIncoming.store(false, std::memory_order_release);
        // On the owner thread: the messages it moved out come first.
        posted.swap(m_ready);
        posted.insert(posted.end(), m_posted.begin(), m_posted.end());
        m_posted.clear();
        m_timers.clear();
        ++m_changes;
    }
    for (const auto& sent : sends) {
        _Complete(sent, 0);
    }
    {
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.queues.find(m_threadId);
        if (it != registry.queues.end() && it->second.lock().get() == this) {
            registry.queues.erase(it);
        }
    }
    // The thread's windows end with it; no procedure runs any more.
    CWindowTable& table = CWindowTable::Instance();
    for (const auto& window : table.OfThread(m_threadId)) {
        if (window->queue.get() == this) {
            table.Remove(window->handle);
        }
    }
    for (const MSG& msg : posted) {
        DiscardMessage(msg);
    }
}

void DiscardMessage(const MSG& msg) {
    KES_DISCARDPROC proc = nullptr;
    {
        DiscardRegistry& registry = Discards();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (auto it = registry.entries.rbegin(); it != registry.entries.rend(); ++it) {
            if (msg.message >= it->first && msg.message <= it->last) {
                proc = it->proc;
                break;
            }
        }
    }
    if (proc != nullptr) {
        proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

void SetDiscardProc(UINT messageFirst, UINT messageLast, KES_DISCARDPROC proc) {
    DiscardRegistry& registry = Discards();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.entries.push_back(DiscardEntry{messageFirst, messageLast, proc});
}

LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD origin) {
    auto found = CWindowTable::Instance().Get(window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallFoundWindow(*found, message, wParam, lParam, origin);
}

LRESULT CallFoundWindow(const CWin32Window& window, UINT message, WPARAM wParam, LPARAM lParam,
                        DWORD origin) {
    CWindowTable& table = CWindowTable::Instance();
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.Lock());
        proc = window.proc;
    }
    COriginScope scope(origin);
    return proc != nullptr ? proc(window.handle, message, wParam, lParam)
                           : DefWindowProcW(window.handle, message, wParam, lParam);
}

DWORD CurrentMessageOrigin() {
    return t_messageOrigin;
}

}  // namespace KesWin32
