// The processor load over an interval: two samples of the system's idle,
// kernel and user times. Both samples start at zero, so a load computed
// before any sample is 0.
#pragma once

#include <windows.h>

class SystemUsageSampler {
public:
    SystemUsageSampler();

    void TakeStartSample();
    void TakeEndSample();
    // Percent of the interval that was busy; 0 when nothing was measured.
    int GetCpuLoad() const;

    // The load between two given samples (each idle, kernel, user).
    static int ComputeLoad(const FILETIME start[3], const FILETIME end[3]);

private:
    int m_reserved[2];
    FILETIME m_start[3];
    FILETIME m_end[3];
};
