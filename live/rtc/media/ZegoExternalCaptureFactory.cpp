#include "ZegoExternalCaptureFactory.h"

ZegoExternalCaptureFactory::~ZegoExternalCaptureFactory() = default;

AVE::VideoCaptureDeviceBase* ZegoExternalCaptureFactory::Create(const char* /*deviceId*/) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_device) {
        m_older.push_back(std::move(m_device));
    }
    m_device = std::make_unique<ZegoExternalCaptureDevice>();
    return m_device.get();
}

void ZegoExternalCaptureFactory::Destroy(AVE::VideoCaptureDeviceBase* /*device*/) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_device.reset();
}

ZegoExternalCaptureDevice* ZegoExternalCaptureFactory::GetDevice() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_device.get();
}

bool ZegoExternalCaptureFactory::DeliverFrame(const char* data, int length,
                                              const AVE::VideoCaptureFormat& format,
                                              unsigned long long referenceTime,
                                              unsigned int referenceTimeScale) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_device && m_device->DeliverFrame(data, length, format, referenceTime, referenceTimeScale);
}
