#include "CDeviceCollection.h"

#include <cstring>

#include "CRtcEngine.h"

namespace KesAgora {

void CopyDeviceText(const std::string& text, char* buffer) {
    size_t length = std::min(text.size(), static_cast<size_t>(agora::rtc::MAX_DEVICE_ID_LENGTH - 1));
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

int CDeviceCollection::getDevice(int index, char deviceName[agora::rtc::MAX_DEVICE_ID_LENGTH],
                                 char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    if (index < 0 || index >= getCount() || deviceName == nullptr || deviceId == nullptr) {
        return -agora::rtc::ERR_INVALID_ARGUMENT;
    }
    CopyDeviceText(m_devices[index].name, deviceName);
    CopyDeviceText(m_devices[index].id, deviceId);
    return 0;
}

int CDeviceCollection::setDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    return deviceId != nullptr ? m_engine->SelectDevice(m_kind, deviceId) : -agora::rtc::ERR_INVALID_ARGUMENT;
}

}  // namespace KesAgora
