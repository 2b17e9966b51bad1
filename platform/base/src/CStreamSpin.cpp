#include "CStreamSpin.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>

namespace KesBase {

uint64_t CStreamSpin::NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

void CStreamSpin::NoteTaken() {
    const uint64_t now = NowNs();
    m_gapNs = m_lastTakenNs != 0 ? now - m_lastTakenNs : UINT64_MAX;
    m_lastTakenNs = now;
}

bool CStreamSpin::Streaming() const {
    return _SpinEndNs() > NowNs();
}

uint64_t CStreamSpin::_SpinEndNs() const {
    if (m_gapNs > kStreamGapNs) {
        return 0;
    }
    uint64_t spin = std::min(kSpinNs, std::max(kMinSpinNs, 2 * m_gapNs));
    if (m_lastTakenNs < m_backOffUntilNs) {
        spin = std::min(spin, kMinSpinNs);
    }
    return m_lastTakenNs + spin;
}

void CStreamSpin::_BackOff(uint64_t now) {
    m_backOffNs = std::min(kBackOffNs, std::max(kFirstBackOffNs, 2 * m_backOffNs));
    m_backOffUntilNs = now + m_backOffNs;
}

long CStreamSpin::_InvoluntarySwitches() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) {
        return -1;
    }
    return usage.ru_nivcsw;
}

void CStreamSpin::_Yield() {
    // Returns at once when nothing else waits for this processor.
    sched_yield();
}

}  // namespace KesBase
