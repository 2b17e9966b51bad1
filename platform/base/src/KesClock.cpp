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

struct ClockState {
    std::mutex lock;
    Steady::time_point realBase = Steady::now();
    uint64_t clockBaseUs = 0;  // clock time at realBase, in microseconds
    std::atomic<uint32_t> scale{StartScale()};
};

ClockState& State() {
    static ClockState state;
    return state;
}

uint64_t NowUsLocked(ClockState& s) {
    auto realUs = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - s.realBase).count();
    return s.clockBaseUs + static_cast<uint64_t>(realUs) * s.scale.load();
}

}  // namespace

uint64_t NowMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return NowUsLocked(s) / 1000;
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
    s.clockBaseUs = NowUsLocked(s);
    s.realBase = Steady::now();
    s.scale.store(factor);
}

uint32_t GetScaleForTesting() {
    return State().scale.load();
}

}  // namespace KesClock
