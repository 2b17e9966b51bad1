#include "CSignalPoster.h"

#include "SignalDefine.h"

void CSignalPoster::Set(ISignalMsgCallBack* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
}

bool CSignalPoster::IsSet() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_callback != nullptr;
}

void CSignalPoster::Post(uint32_t message, WPARAM record) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_callback == nullptr) {
        FreeSignalRecord(message, record);
        return;
    }
    m_callback->OnCallBack(message, record, m_signalType);
}
