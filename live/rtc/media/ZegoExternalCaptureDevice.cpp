#include "ZegoExternalCaptureDevice.h"

ZegoExternalCaptureDevice::~ZegoExternalCaptureDevice() = default;

void ZegoExternalCaptureDevice::AllocateAndStart(AVE::VideoCaptureDeviceBase::Client* client) {
    AllocateAndStart(static_cast<AVE::VideoCaptureDevice::Client*>(client));
}

void ZegoExternalCaptureDevice::AllocateAndStart(AVE::VideoCaptureDevice::Client* client) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_client = client;
    }
    if (client != nullptr) {
        client->SetFillMode(0);
    }
}

void ZegoExternalCaptureDevice::StopAndDeAllocate() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_client != nullptr) {
        m_client->Destroy();
        m_client = nullptr;
    }
}

int ZegoExternalCaptureDevice::StartCapture() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_capturing = true;
    return 0;
}

int ZegoExternalCaptureDevice::StopCapture() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_capturing = false;
    return 0;
}

AVE::VideoBufferType ZegoExternalCaptureDevice::SupportBufferType() {
    return AVE::BUFFER_TYPE_MEM;
}

void* ZegoExternalCaptureDevice::GetInterface() {
    return static_cast<AVE::SupportsVideoCapture*>(this);
}

bool ZegoExternalCaptureDevice::IsCapturing() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_capturing;
}

AVE::VideoCaptureDevice::Client* ZegoExternalCaptureDevice::GetClient() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_capturing ? m_client : nullptr;
}

bool ZegoExternalCaptureDevice::DeliverFrame(const char* data, int length,
                                             const AVE::VideoCaptureFormat& format,
                                             unsigned long long referenceTime,
                                             unsigned int referenceTimeScale) {
    // Held during the hand-over: a release waits for the frame in flight.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_capturing || m_client == nullptr) {
        return false;
    }
    m_client->OnIncomingCapturedData(data, length, format, referenceTime, referenceTimeScale);
    return true;
}
