#include "CAuxChannel.h"

#include <cstring>

#include "CLiveRoomSdk.h"
#include "VideoFrames.h"

namespace KesZego {

namespace {

KesRtcNet::Picture Scale(const KesRtcNet::Picture& source, int width, int height) {
    if (width == source.width && height == source.height) {
        return source;
    }
    KesRtcNet::Picture target;
    target.width = width;
    target.height = height;
    target.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y) * source.height / height);
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x) * source.width / width);
            memcpy(&target.rgb[(static_cast<size_t>(y) * width + x) * 3],
                   &source.rgb[(static_cast<size_t>(sy) * source.width + sx) * 3], 3);
        }
    }
    return target;
}

}  // namespace

CAuxChannel::CAuxChannel(CLiveRoomSdk& sdk) : m_sdk(sdk), m_client(&sdk) {}

void CAuxChannel::StartDevice() {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_loop || m_sdk.m_auxFactory == nullptr) {
        return;
    }
    // The device is made, started and stopped on the SDK's event thread.
    AVE::VideoCaptureFactory* factory = m_sdk.m_auxFactory;
    m_sdk.m_loop->Post([this, factory] {
        if (m_device != nullptr) {
            return;
        }
        AVE::VideoCaptureDeviceBase* device = factory->Create("aux");
        if (device == nullptr) {
            m_sdk.Log("aux capture factory made no device");
            return;
        }
        m_device = device;
        m_client.Activate();
        device->AllocateAndStart(&m_client);
        device->StartCapture();
    });
}

void CAuxChannel::StopDevice() {
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    if (!m_sdk.m_loop) {
        return;
    }
    AVE::VideoCaptureFactory* factory = m_sdk.m_auxFactory;
    m_sdk.m_loop->Post([this, factory] {
        AVE::VideoCaptureDeviceBase* device = m_device;
        if (device == nullptr) {
            return;
        }
        m_device = nullptr;
        device->StopCapture();
        device->StopAndDeAllocate();
        if (factory != nullptr) {
            factory->Destroy(device);
        }
    });
}

void CAuxChannel::OnFrame(KesRtcNet::Picture picture) {
    std::string stream;
    int width, height;
    uint32_t sourceId, sequence;
    {
        std::lock_guard<std::mutex> guard(m_sdk.m_lock);
        CLiveRoomSdk::Channel& aux = m_sdk.m_channels[1];
        if (!aux.publishing || !m_sdk.m_inRoom) {
            return;
        }
        stream = aux.stream;
        width = aux.encodeWidth > 0 ? aux.encodeWidth : picture.width;
        height = aux.encodeHeight > 0 ? aux.encodeHeight : picture.height;
        sourceId = m_sdk.m_sourceId;
        sequence = ++m_sequence;
    }
    KesRtcNet::Picture scaled = Scale(picture, width, height);
    // The publisher's id goes into the picture, as with the camera.
    KesRtcNet::DrawBlockCode(scaled, sourceId, KesRtcNet::VIDEO_KIND_SCREEN);
    std::string frame = KesRtcNet::EncodeFrame(scaled, sourceId, KesRtcNet::VIDEO_KIND_SCREEN, sequence);
    if (frame.empty()) {
        return;
    }
    // Sent under the lock: the participant goes away with UnInitSDK.
    std::lock_guard<std::mutex> guard(m_sdk.m_lock);
    ++m_sdk.m_channels[1].sentFrames;
    m_sdk.m_channels[1].sentBytes += frame.size();
    if (m_sdk.m_participant) {
        m_sdk.m_participant->SendTrackData(stream, frame.data(), frame.size());
    }
}

}  // namespace KesZego
