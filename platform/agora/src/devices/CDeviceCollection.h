// A snapshot of one kind of device, as an enumeration hands it out.
#pragma once

#include <string>
#include <vector>

#include "IAgoraRtcEngine.h"
#include "MachineFacts.h"

namespace KesAgora {

class CRtcEngine;

class CDeviceCollection : public agora::rtc::IAudioDeviceCollection,
                          public agora::rtc::IVideoDeviceCollection {
public:
    CDeviceCollection(CRtcEngine* engine, int kind, std::vector<MachineFacts::Device> devices)
        : m_engine(engine), m_kind(kind), m_devices(std::move(devices)) {}
    int getCount() override { return static_cast<int>(m_devices.size()); }
    int getDevice(int index, char deviceName[agora::rtc::MAX_DEVICE_ID_LENGTH],
                  char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int setDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    void release() override { delete this; }

private:
    ~CDeviceCollection() override = default;
    CRtcEngine* m_engine;
    int m_kind;
    std::vector<MachineFacts::Device> m_devices;
};

// Copies `text` into an SDK buffer, cut (with its terminator) to fit.
void CopyDeviceText(const std::string& text, char* buffer);

}  // namespace KesAgora
