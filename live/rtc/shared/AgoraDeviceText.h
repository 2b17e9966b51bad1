// Device texts between the SDK's UTF-8 buffers and wide text.
#pragma once

#include <string>

#include "IAgoraRtcEngine.h"
#include "KesWideText.h"

inline std::wstring DeviceText(const char* buffer) {
    return KesWin32::Utf8ToWide(std::string(buffer));
}

// The whole id: one cut to a buffer's size would name another device.
inline std::string DeviceId(const wchar_t* id) {
    return id != nullptr ? KesWin32::WideToUtf8(id) : std::string();
}

template <typename Collection>
bool ReadDevice(Collection* collection, int count, int index, std::wstring& name, std::wstring& id) {
    if (collection == nullptr || index < 0 || index >= count) {
        return false;
    }
    char nameBuffer[agora::rtc::MAX_DEVICE_ID_LENGTH] = {0};
    char idBuffer[agora::rtc::MAX_DEVICE_ID_LENGTH] = {0};
    if (collection->getDevice(index, nameBuffer, idBuffer) != 0) {
        return false;
    }
    name = DeviceText(nameBuffer);
    id = DeviceText(idBuffer);
    return true;
}
