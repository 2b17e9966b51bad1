// The SDK's client of the external capture device of the auxiliary channel:
// the frames the device hands over, checked against their layout and turned
// into pictures for the SDK to publish.
#pragma once

#include <mutex>

#include "ZegoVideoCapture.h"

namespace KesZego {

class CLiveRoomSdk;

class CAuxClient : public AVE::VideoCaptureDevice::Client {
public:
    explicit CAuxClient(CLiveRoomSdk* sdk) : m_sdk(sdk) {}
    ~CAuxClient() override = default;

    void OnError(const char* reason) override;
    void Destroy() override;
    void OnIncomingCapturedData(const char* data, int length, const AVE::VideoCaptureFormat& format,
                                unsigned long long referenceTime, unsigned int referenceTimeScale) override;
    void OnTakeSnapshot(void*) override {}
    void SetFillMode(int mode) override;

    void Activate();
    bool IsActive() const;

private:
    CLiveRoomSdk* m_sdk;
    mutable std::mutex m_lock;
    bool m_active = false;
};

}  // namespace KesZego
