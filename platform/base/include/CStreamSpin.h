// A thread that sleeps when it runs out of work pays a wake-up on its next
// item: tens of microseconds on an idle virtual machine, on every item of a
// stream of classroom texts or media events. A thread fed a stream (its last
// item came less than kStreamGapNs after the one before) spins for the next
// one instead, for twice that gap counted from its last item (at least
// kMinSpinNs, at most kSpinNs of real time); a thread that takes items now
// and then (timers, input, an idle lesson) never spins. A spinning
// thread yields its processor between looks, so that a thread woken on it
// (the broker, the peer the item goes to) runs at once.
//
// On a busy machine a spinning thread is preempted and then waits for a
// processor behind the others, where a sleeping one woken by its item would
// have run at once. A spin that finds its clock jumped kPreemptedNs between
// two looks, and the system switched the thread out for another meanwhile,
// stops; the thread then spins no longer than kMinSpinNs for a while: from
// kFirstBackOffNs, doubled by every such spin up to kBackOffNs, and halved
// by every whole spin (one after that while) that ends undisturbed. A jump
// without a switch (the virtual processor itself was paused by its host,
// which no sleeping thread escapes either) does not count.
//
// One owner thread uses an object; nothing in it is shared.
#pragma once

#include <cstdint>

namespace KesBase {

class CStreamSpin {
public:
    static constexpr uint64_t kStreamGapNs = 1000000;
    static constexpr uint64_t kSpinNs = 1000000;
    static constexpr uint64_t kMinSpinNs = 10000;
    static constexpr uint64_t kPreemptedNs = 100000;
    static constexpr uint64_t kFirstBackOffNs = 1000000;
    static constexpr uint64_t kBackOffNs = 1000000000;

    // Notes that the owner took an item now.
    void NoteTaken();
    // Whether the owner's recent items came in a stream (a spin would run).
    bool Streaming() const;
    // Spins while the stream's window lasts, calling `came` between looks
    // (it must be cheap: an atomic load, a poll that does not wait); true
    // as soon as it says so, false when the window ends or the spin stops.
    template <class Came>
    bool Spin(Came came) {
        const uint64_t end = _SpinEndNs();
        uint64_t now = NowNs();
        if (now >= end) {
            return false;
        }
        const long switches = _InvoluntarySwitches();
        const bool full = m_lastTakenNs >= m_backOffUntilNs;
        while (true) {
            const bool got = came();
            const uint64_t before = now;
            now = NowNs();
            if (now - before >= kPreemptedNs && _InvoluntarySwitches() != switches) {
                _BackOff(now);
                return got;
            }
            if (got || now >= end) {
                if (full) {
                    m_backOffNs /= 2;
                }
                return got;
            }
            _Yield();
        }
    }

    static uint64_t NowNs();
    // Whether a spin of the owner's was disturbed lately, so that it spins
    // only briefly.
    bool BackingOffForTesting() const { return m_lastTakenNs < m_backOffUntilNs; }

private:
    // Until when (steady ns) the owner spins: 0 without a stream.
    uint64_t _SpinEndNs() const;
    void _BackOff(uint64_t now);
    static long _InvoluntarySwitches();
    static void _Yield();

    uint64_t m_lastTakenNs = 0;
    // The gap before the last item.
    uint64_t m_gapNs = UINT64_MAX;
    uint64_t m_backOffNs = 0;
    uint64_t m_backOffUntilNs = 0;
};

}  // namespace KesBase
