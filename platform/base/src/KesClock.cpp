#include "KesClock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace KesClock {
namespace {

using Steady = std::chrono::steady_clock;

constexpr unsigned long kMaxStartScale = 1000000;

// The starting scale a test hands a child process; 1 when none is given or
// the text is not a whole factor in range.
uint32_t StartScale() {
    const char* text = getenv("KES_CLOCK_SCALE");
    if (text == nullptr || text[0] < '0' || text[0] > '9') {
        return 1;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > kMaxStartScale) {
        return 1;
    }
    return static_cast<uint32_t>(value);
}

// Read on every message, wait and tick of every thread: the base is read
// without a lock, under a sequence count that a change of scale (tests only)
// makes odd while it writes, so that a reader never mixes two bases.
struct ClockState {
    std::mutex lock;  // serialises the writers
    std::atomic<uint64_t> sequence{0};
    std::atomic<int64_t> realBaseNs{Steady::now().time_since_epoch().count()};
    std::atomic<uint64_t> clockBaseUs{0};  // clock time at realBase, in microseconds
    std::atomic<uint32_t> scale{StartScale()};
};

ClockState& State() {
    static ClockState state;
    return state;
}

uint64_t ClockUs(int64_t realNow, int64_t realBase, uint64_t clockBase, uint32_t scale) {
    auto realUs = std::chrono::duration_cast<std::chrono::microseconds>(Steady::duration(realNow - realBase));
    return clockBase + static_cast<uint64_t>(realUs.count()) * scale;
}

uint64_t NowUs(ClockState& s) {
    for (;;) {
        uint64_t before = s.sequence.load(std::memory_order_acquire);
        if ((before & 1) != 0) {
            std::this_thread::yield();
            continue;
        }
        int64_t realBase = s.realBaseNs.load(std::memory_order_relaxed);
        uint64_t clockBase = s.clockBaseUs.load(std::memory_order_relaxed);
        uint32_t scale = s.scale.load(std::memory_order_relaxed);
        int64_t now = Steady::now().time_since_epoch().count();
        // A change that began before this reading of the time is seen here;
        // one that begins after it reads a later time for its new base. The
        // check is a read-modify-write (adding nothing) with release: the
        // writer's first increment, an acquire, comes after it in the
        // count's order, so the loads and the time read above come before
        // the writer's stores and its own reading of the time. (A fence in
        // its place does the same, but ThreadSanitizer cannot follow fences.)
        if (s.sequence.fetch_add(0, std::memory_order_acq_rel) == before) {
            return ClockUs(now, realBase, clockBase, scale);
        }
    }
}

}  // namespace

uint64_t NowMs() {
    return NowUs(State()) / 1000;
}

std::chrono::steady_clock::duration ToReal(uint64_t ms) {
    uint32_t scale = State().scale.load();
    // Microsecond resolution keeps short waits short but not zero.
    uint64_t us = ms * 1000 / scale;
    if (ms > 0 && us == 0) {
        us = 1;
    }
    return std::chrono::duration_cast<Steady::duration>(std::chrono::microseconds(us));
}

void SleepMs(uint64_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(ToReal(ms));
}

void SetScaleForTesting(uint32_t factor) {
    if (factor == 0) {
        factor = 1;
    }
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Readers wait from here on, so none reads the old speed past the
    // moment the new one starts: the clock never runs back.
    s.sequence.fetch_add(1, std::memory_order_seq_cst);
    int64_t realNow = Steady::now().time_since_epoch().count();
    uint64_t clockNow =
        ClockUs(realNow, s.realBaseNs.load(std::memory_order_relaxed),
                s.clockBaseUs.load(std::memory_order_relaxed), s.scale.load(std::memory_order_relaxed));
    s.clockBaseUs.store(clockNow, std::memory_order_relaxed);
    s.realBaseNs.store(realNow, std::memory_order_relaxed);
    s.scale.store(factor, std::memory_order_relaxed);
    s.sequence.fetch_add(1, std::memory_order_release);
}

uint32_t GetScaleForTesting() {
    return State().scale.load();
}

}  // namespace KesClock
