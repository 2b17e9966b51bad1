#include "CVideoDeviceManager.h"

#include "CDeviceCollection.h"
#include "CRtcEngine.h"

namespace KesAgora {

agora::rtc::IVideoDeviceCollection* CVideoDeviceManager::enumerateVideoDevices() {
    return new CDeviceCollection(m_engine, 0, m_engine->Devices().cameras);
}

int CVideoDeviceManager::startDeviceTest(agora::rtc::view_t hwnd) {
    return hwnd != nullptr ? m_engine->SetCameraTest(hwnd, true) : -agora::rtc::ERR_INVALID_ARGUMENT;
}

int CVideoDeviceManager::stopDeviceTest() {
    return m_engine->SetCameraTest(nullptr, false);
}

int CVideoDeviceManager::setDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    return deviceId != nullptr ? m_engine->SelectDevice(0, deviceId) : -agora::rtc::ERR_INVALID_ARGUMENT;
}

int CVideoDeviceManager::getDevice(char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    if (deviceId == nullptr) {
        return -agora::rtc::ERR_INVALID_ARGUMENT;
    }
    CopyDeviceText(m_engine->SelectedDevice(0), deviceId);
    return 0;
}

}  // namespace KesAgora
