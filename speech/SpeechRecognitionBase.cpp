#include "SpeechRecognitionBase.h"

void SpeechRecognitionBase::SetCallBack(ISpeechCallBack* callback) {
    std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
    m_pCallBack = callback;
}

ISpeechCallBack* SpeechRecognitionBase::GetCallBack() const {
    std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
    return m_pCallBack;
}

void SpeechRecognitionBase::NotifyResult(bool success, const char* text) {
    std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
    if (m_pCallBack != nullptr) {
        m_pCallBack->OnSpeechResult(success, text != nullptr ? text : "");
    }
}
