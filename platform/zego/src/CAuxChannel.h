// The auxiliary channel's external capture: the device that the
// application's factory makes, started and stopped on the SDK's event
// thread, and its frames scaled to the channel's encode size, marked with
// the publisher's id and sent on the channel's stream.
#pragma once

#include <cstdint>

#include "CAuxClient.h"
#include "VideoFrames.h"
#include "ZegoVideoCapture.h"

namespace KesZego {

class CLiveRoomSdk;

class CAuxChannel {
public:
    explicit CAuxChannel(CLiveRoomSdk& sdk);

    void StartDevice();
    void StopDevice();
    // A frame from the device, on the device's thread.
    void OnFrame(KesRtcNet::Picture picture);

private:
    CLiveRoomSdk& m_sdk;
    AVE::VideoCaptureDeviceBase* m_device = nullptr;  // used on the event thread only
    CAuxClient m_client;
    uint32_t m_sequence = 0;  // under the SDK's lock
};

}  // namespace KesZego
