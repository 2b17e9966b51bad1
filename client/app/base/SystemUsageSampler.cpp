#include "SystemUsageSampler.h"

#include <cstring>

namespace {

int64_t Count(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

SystemUsageSampler::SystemUsageSampler() {
    std::memset(m_reserved, 0, sizeof(m_reserved));
    std::memset(m_start, 0, sizeof(m_start));
    std::memset(m_end, 0, sizeof(m_end));
}

void SystemUsageSampler::TakeStartSample() {
    GetSystemTimes(&m_start[0], &m_start[1], &m_start[2]);
}

void SystemUsageSampler::TakeEndSample() {
    GetSystemTimes(&m_end[0], &m_end[1], &m_end[2]);
}

int SystemUsageSampler::GetCpuLoad() const {
    return ComputeLoad(m_start, m_end);
}

int SystemUsageSampler::ComputeLoad(const FILETIME start[3], const FILETIME end[3]) {
    int64_t idle = Count(end[0]) - Count(start[0]);
    int64_t kernel = Count(end[1]) - Count(start[1]);
    int64_t user = Count(end[2]) - Count(start[2]);
    int64_t total = kernel + user;
    int64_t busy = total - idle;
    if (total <= 0 || busy <= 0) {
        return 0;
    }
    return static_cast<int>(busy * 100 / total);
}
