// The factory of the auxiliary channel's external source, registered with
// the SDK once and never deleted. It keeps the newest device; an older one
// that the SDK did not destroy stays alive until the factory goes, since
// the SDK may still hold it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "ZegoExternalCaptureDevice.h"

class ZegoExternalCaptureFactory : public AVE::VideoCaptureFactory {
public:
    ~ZegoExternalCaptureFactory() override;
    AVE::VideoCaptureDeviceBase* Create(const char* deviceId) override;
    void Destroy(AVE::VideoCaptureDeviceBase* device) override;
    ZegoExternalCaptureDevice* GetDevice();
    // Hands a frame to the stored device, which cannot be destroyed
    // meanwhile; false (dropped) without a capturing device.
    bool DeliverFrame(const char* data, int length, const AVE::VideoCaptureFormat& format,
                      unsigned long long referenceTime, unsigned int referenceTimeScale);

private:
    std::mutex m_lock;
    std::unique_ptr<ZegoExternalCaptureDevice> m_device;
    std::vector<std::unique_ptr<ZegoExternalCaptureDevice>> m_older;
};
