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
// which no sleeping thread escapes either) does not count, nor does one
// while the machine has a processor to spare: fewer threads ready to run
// than processors this thread may use. There the thread that took the
// spinner's processor was woken onto it (most often by the stream's own
// traffic: the broker, another thread of the process) and the system soon
// moves one of the two to an idle processor; a spin that stopped and backed
// off for that would leave the stream's items to cold wake-ups for as long
// as kBackOffNs.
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
            if (now - before >= kPreemptedNs && _InvoluntarySwitches() != switches && !_ProcessorToSpare()) {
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
    // The machine's threads ready to run, from the text of /proc/loadavg
    // ("0.52 0.58 0.59 3/812 4242": 3); -1 when the text is not one.
    static int ReadyThreads(const char* loadavg);

private:
    // Until when (steady ns) the owner spins: 0 without a stream.
    uint64_t _SpinEndNs() const;
    void _BackOff(uint64_t now);
    static long _InvoluntarySwitches();
    // Whether fewer threads are ready to run on the machine than processors
    // this thread may use; false when that cannot be read.
    static bool _ProcessorToSpare();
    static void _Yield();

    uint64_t m_lastTakenNs = 0;
    // The gap before the last item.
    uint64_t m_gapNs = UINT64_MAX;
    uint64_t m_backOffNs = 0;
    uint64_t m_backOffUntilNs = 0;
};

}  // namespace KesBase
