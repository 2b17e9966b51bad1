#include "CWorkersEnded.h"

CWorkersEnded::CWorkersEnded() : m_noneRunning(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

CWorkersEnded::~CWorkersEnded() {
    CloseHandle(m_noneRunning);
}

void CWorkersEnded::Started() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running++ == 0) {
        ResetEvent(m_noneRunning);
    }
}

void CWorkersEnded::Ended() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (--m_running == 0) {
        SetEvent(m_noneRunning);
    }
}

void CWorkersEnded::WaitHandlingSends() {
    while (MsgWaitForMultipleObjects(1, &m_noneRunning, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
