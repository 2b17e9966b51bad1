#include "FaceRecognitionBase.h"

void FaceRecognitionBase::SetCallBack(IFaceCallBack* callback) {
    std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
    m_pCallBack = callback;
}

IFaceCallBack* FaceRecognitionBase::GetCallBack() const {
    std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
    return m_pCallBack;
}

void FaceRecognitionBase::NotifyResult(int errorCode, int faceCount, int left, int top, int height,
                                       int width) {
    std::lock_guard<std::recursive_mutex> guard(m_callBackLock);
    if (m_pCallBack != nullptr) {
        m_pCallBack->OnFaceResult(errorCode, faceCount, left, top, height, width);
    }
}
