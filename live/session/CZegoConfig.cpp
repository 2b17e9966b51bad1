/*
 * Holds one process-wide room configuration behind a mutex. Get returns a copy, which later Set
 * calls don't change; IsValid tells whether Set has run since the start or the last reset.
 */
#include "CZegoConfig.h"

CZegoConfig* CZegoConfig::GetInstance() {
    static CZegoConfig instance;
    return &instance;
}

void CZegoConfig::Set(const CZegoRoomInfo& info) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_info = info;
    m_valid = true;
}

CZegoRoomInfo CZegoConfig::Get() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_info;
}

bool CZegoConfig::IsValid() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_valid;
}

void CZegoConfig::ResetForTest() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_info = CZegoRoomInfo();
    m_valid = false;
}
