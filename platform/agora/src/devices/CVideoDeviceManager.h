// Cameras of the machine-facts file: selection and the camera test.
#pragma once

#include "IAgoraRtcEngine.h"

namespace KesAgora {

class CRtcEngine;

class CVideoDeviceManager : public agora::rtc::IVideoDeviceManager {
public:
    explicit CVideoDeviceManager(CRtcEngine* engine) : m_engine(engine) {}
    agora::rtc::IVideoDeviceCollection* enumerateVideoDevices() override;
    int startDeviceTest(agora::rtc::view_t hwnd) override;
    int stopDeviceTest() override;
    int setDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int getDevice(char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    void release() override { delete this; }

private:
    ~CVideoDeviceManager() override = default;
    CRtcEngine* m_engine;
};

}  // namespace KesAgora
