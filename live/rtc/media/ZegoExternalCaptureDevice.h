// The external video source of the auxiliary channel: the SDK hands it a
// client and switches it on and off; the screen capture's frames reach the
// client through it while it is on. The client and the flag are guarded, so
// no frame reaches a client after its release.
#pragma once

#include <mutex>

#include "ZegoVideoCapture.h"

class ZegoExternalCaptureDevice : public AVE::VideoCaptureDevice {
public:
    ZegoExternalCaptureDevice() = default;
    ~ZegoExternalCaptureDevice() override;

    void AllocateAndStart(AVE::VideoCaptureDeviceBase::Client* client) override;
    void StopAndDeAllocate() override;
    int StartCapture() override;
    int StopCapture() override;
    AVE::VideoBufferType SupportBufferType() override;
    void* GetInterface() override;
    void AllocateAndStart(AVE::VideoCaptureDevice::Client* client) override;

    int SetFrameRate(int) override { return 0; }
    int SetResolution(int, int) override { return 0; }
    int SetFrontCam(int) override { return 0; }
    int SetView(void*) override { return 0; }
    int SetViewMode(int) override { return 0; }
    int SetViewRotation(int) override { return 0; }
    int SetCaptureRotation(int) override { return 0; }
    int StartPreview() override { return 0; }
    int StopPreview() override { return 0; }
    int EnableTorch(bool) override { return 0; }
    int TakeSnapshot() override { return 0; }
    int SetPowerlineFreq(unsigned int) override { return 0; }

    bool IsCapturing() const;
    // The client while capturing, none otherwise.
    AVE::VideoCaptureDevice::Client* GetClient() const;
    // Hands a frame to the client while capturing; false (dropped) otherwise.
    bool DeliverFrame(const char* data, int length, const AVE::VideoCaptureFormat& format,
                      unsigned long long referenceTime, unsigned int referenceTimeScale);

private:
    mutable std::mutex m_lock;
    AVE::VideoCaptureDevice::Client* m_client = nullptr;
    bool m_capturing = false;
};
