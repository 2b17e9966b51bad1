#include "CStreamSpin.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "KesFile.h"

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

int CStreamSpin::ReadyThreads(const char* loadavg) {
    double one = 0, five = 0, fifteen = 0;
    int ready = -1, threads = 0;
    char slash = 0;
    if (sscanf(loadavg, "%lf %lf %lf %d%c%d", &one, &five, &fifteen, &ready, &slash, &threads) != 6 ||
        slash != '/' || ready < 0 || threads < ready) {
        return -1;
    }
    return ready;
}

bool CStreamSpin::_ProcessorToSpare() {
    // Read only after a jump, which has already cost the spin far more.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return false;
    }
    std::string text;
    if (KesFile::ReadRegularFile(L"/proc/loadavg", 256, &text) != KesFile::ReadResult::Ok) {
        return false;
    }
    // The count includes this thread.
    const int ready = ReadyThreads(text.c_str());
    return ready >= 0 && ready < CPU_COUNT(&allowed);
}

void CStreamSpin::_Yield() {
    // Returns at once when nothing else waits for this processor.
    sched_yield();
}

}  // namespace KesBase
