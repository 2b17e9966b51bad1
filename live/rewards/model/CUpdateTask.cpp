/*
 * Guards one running flag with a lock, so threads can share it.
 */
#include "CUpdateTask.h"

#include "SAutoLock.h"

void CUpdateTask::SetRunning(bool bRunning) {
    SOUI::SAutoLock lock(m_lock);
    m_bRunning = bRunning;
}

bool CUpdateTask::IsRunning() {
    SOUI::SAutoLock lock(m_lock);
    return m_bRunning;
}
