/*
 * Fires timer callbacks on a background thread that starts when an event is added and ends once
 * none are left. Setting and killing events change a map under one lock and wake the thread
 * through a shared condition variable; the thread picks the earliest due event, drops the lock for
 * its callback and looks again. Time comes from KesClock or, while held, from a counter that
 * AdvanceManualTime moves on. A generation number tells a retired thread from its successor.
 * Period requests are merely counted, under a separate lock, and do not influence when events
 * fire.
 */
#include "MmTimer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "KesClock.h"
#include "MmTimerControl.h"

namespace {

// Lets Kill see that it was called from a callback, where waiting for the timer thread would mean
// waiting for itself.
thread_local bool t_onTimerThread = false;

struct Event {
    UINT delay = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    // An absolute time on the scale of _Now, not a remaining wait.
    uint64_t due = 0;
};

// The one timer thread and its events. Times are KesClock milliseconds, or
// the held time while a test holds the timer.
class CMmTimers {
public:
    static CMmTimers& Get() {
        static CMmTimers* timers = new CMmTimers;  // outlives every static user
        return *timers;
    }

    UINT Add(UINT delay, LPTIMECALLBACK cb, DWORD_PTR user, bool periodic) {
        std::thread old;
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_threadRunning && m_thread.joinable()) {
            old = std::move(m_thread);  // a thread that ended by itself (or is ending)
        }
        UINT id = m_nextId++;
        // Id 0 is skipped when the counter wraps, because timeSetEvent returns 0 for failure and
        // m_firing uses 0 for no callback.
        if (m_nextId == 0) {
            m_nextId = 1;
        }
        Event& e = m_events[id];
        e.delay = delay;
        e.periodic = periodic;
        e.callback = cb;
        e.user = user;
        e.due = _Now() + delay;
        if (!m_threadRunning) {
            if (old.joinable()) {
                lock.unlock();
                old.join();
                lock.lock();
            }
            m_threadRunning = true;
            // The new thread blocks on m_lock until this call lets go of it, so it sees the event
            // that was just added.
            m_thread = std::thread(&CMmTimers::_Run, this, ++m_generation);
        }
        m_cv.notify_all();
        return id;
    }

    MMRESULT Kill(UINT id) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_events.erase(id) == 0) {
            return MMSYSERR_INVALPARAM;
        }
        m_cv.notify_all();
        if (t_onTimerThread) {
            return TIMERR_NOERROR;  // inside a callback: the thread ends by itself when idle
        }
        // Once this returns, the killed periodic event's callback is no longer running and will
        // not run again. The caller must therefore not hold a lock which that callback needs.
        m_cv.wait(lock, [&] { return m_firing != id; });
        if (m_events.empty() && m_thread.joinable()) {
            // The last event went: retire the thread and join it. An event
            // added meanwhile gets a thread of its own.
            ++m_generation;
            m_threadRunning = false;
            std::thread t = std::move(m_thread);
            m_cv.notify_all();
            lock.unlock();
            t.join();
        }
        return TIMERR_NOERROR;
    }

    void Hold(bool held) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Holding starts at the clock's current time, so the due times already stored keep their
        // meaning.
        if (held && !m_held) {
            m_heldNow = KesClock::NowMs();
        } else if (!held && m_held) {
            // Events go on from the clock's time, keeping what was left of their waits.
            const uint64_t now = KesClock::NowMs();
            for (auto& e : m_events) {
                // With an event due at 150, held time 120 and the clock at 1000, 30 ms were left,
                // so it becomes due at 1030. An overdue event becomes due at once.
                e.second.due = now + (e.second.due > m_heldNow ? e.second.due - m_heldNow : 0);
            }
        }
        m_held = held;
        m_cv.notify_all();
    }

    void Step(uint32_t ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_held) {
            return;
        }
        m_heldNow += ms;
        // Each step takes a number, and the timer thread sets m_stepDone to the latest one when
        // nothing more is due. That is how this call knows that all callbacks of the step have
        // returned.
        ++m_stepWanted;
        m_cv.notify_all();
        // Without a thread there are no events to fire, and nobody would ever answer the step.
        if (!m_threadRunning) {
            m_stepDone = m_stepWanted;
            return;
        }
        m_cv.wait(lock, [&] { return m_stepDone >= m_stepWanted || !m_threadRunning; });
    }

    int Count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<int>(m_events.size());
    }

    bool ThreadAlive() {
        std::lock_guard<std::mutex> lock(m_lock);
        // A thread that ended by itself still counts until someone joins it.
        return m_thread.joinable();
    }

private:
    uint64_t _Now() const { return m_held ? m_heldNow : KesClock::NowMs(); }

    void _Run(uint64_t generation) {
        t_onTimerThread = true;
        std::unique_lock<std::mutex> lock(m_lock);
        // Leaves when the last event is gone or when Kill has retired this thread by raising the
        // generation.
        while (generation == m_generation && !m_events.empty()) {
            // The earliest due event (the lowest id first among equals).
            auto next = m_events.begin();
            for (auto it = m_events.begin(); it != m_events.end(); ++it) {
                if (it->second.due < next->second.due) {
                    next = it;
                }
            }
            const uint64_t now = _Now();
            if (next->second.due > now) {
                if (m_held) {
                    m_stepDone = m_stepWanted;  // nothing more is due at the held time
                    m_cv.notify_all();
                    m_cv.wait(lock);
                } else {
                    // The wait also ends early when events change, so the loop picks the earliest
                    // one afresh each time.
                    m_cv.wait_for(lock, KesClock::ToReal(next->second.due - now));
                }
                continue;
            }
            const UINT id = next->first;
            // A copy, since the event may be killed and erased while the lock is released for the
            // callback.
            Event e = next->second;
            if (e.periodic) {
                next->second.due += e.delay ? e.delay : 1;
                // With a delay of 10, an event due at 100 that is seen at 250 moves to 110; 110 +
                // 100 is below 250, so it restarts at 260. Seen at 205 it stays at 110 and catches
                // up call by call. Held time skips this, so a step of 35 ms fires a 10 ms event
                // for each period passed.
                if (!m_held && next->second.due + 10ull * e.delay < now) {
                    next->second.due = now + e.delay;  // far behind (a stopped process): no burst
                }
            } else {
                m_events.erase(next);
            }
            m_firing = id;
            lock.unlock();
            e.callback(id, 0, e.user, 0, 0);
            lock.lock();
            m_firing = 0;
            m_cv.notify_all();
        }
        // A retired thread leaves these fields alone, as they may already describe its successor.
        if (generation == m_generation) {
            m_stepDone = m_stepWanted;
            m_threadRunning = false;
        }
        m_cv.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::map<UINT, Event> m_events;
    std::thread m_thread;
    uint64_t m_generation = 0;
    bool m_threadRunning = false;
    UINT m_nextId = 1;
    UINT m_firing = 0;
    bool m_held = false;
    uint64_t m_heldNow = 0;
    uint64_t m_stepWanted = 0, m_stepDone = 0;
};

std::mutex g_periodLock;
std::map<UINT, int> g_periods;
KesMmTimerControl::DevCapsSource g_devCapsSource = nullptr;

const UINT kPeriodMin = 1;
const UINT kPeriodMax = 1000000;

}  // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
    {
        std::lock_guard<std::mutex> lock(g_periodLock);
        if (g_devCapsSource != nullptr) {
            // Called with g_periodLock held, so the source must not call the period functions or
            // SetDevCapsSource.
            return g_devCapsSource(ptc, cbtc);
        }
    }
    if (!ptc || cbtc < sizeof(TIMECAPS)) {
        return TIMERR_NOCANDO;
    }
    ptc->wPeriodMin = kPeriodMin;
    ptc->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod) {
    if (uPeriod < kPeriodMin || uPeriod > kPeriodMax) {
        return TIMERR_NOCANDO;
    }
    std::lock_guard<std::mutex> lock(g_periodLock);
    // Requests are counted per value: after two begins with 5, two ends with 5 succeed and a third
    // returns TIMERR_NOCANDO.
    ++g_periods[uPeriod];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod) {
    std::lock_guard<std::mutex> lock(g_periodLock);
    auto it = g_periods.find(uPeriod);
    if (it == g_periods.end()) {
        return TIMERR_NOCANDO;
    }
    if (--it->second == 0) {
        g_periods.erase(it);
    }
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK fptc, DWORD_PTR dwUser,
                      UINT fuEvent) {
    // A zero delay or a missing callback is refused with 0, which is never a valid id. The
    // resolution is ignored, and of the flags only TIME_PERIODIC is looked at.
    if (uDelay == 0 || !fptc) {
        return 0;
    }
    return CMmTimers::Get().Add(uDelay, fptc, dwUser, (fuEvent & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT uTimerID) {
    return CMmTimers::Get().Kill(uTimerID);
}

namespace KesMmTimerControl {

void SetManualTime(bool manual) {
    CMmTimers::Get().Hold(manual);
}

void AdvanceManualTime(uint32_t ms) {
    CMmTimers::Get().Step(ms);
}

void SetDevCapsSource(DevCapsSource source) {
    std::lock_guard<std::mutex> lock(g_periodLock);
    g_devCapsSource = source;
}

TimerState GetState() {
    TimerState state;
    {
        // The period total, event count and thread state are read under separate lock holds, so
        // they agree with one another only while no other thread changes the timers.
        std::lock_guard<std::mutex> lock(g_periodLock);
        for (const auto& p : g_periods) {
            state.begunPeriods += p.second;
        }
    }
    state.events = CMmTimers::Get().Count();
    state.threadAlive = CMmTimers::Get().ThreadAlive();
    return state;
}

}  // namespace KesMmTimerControl
