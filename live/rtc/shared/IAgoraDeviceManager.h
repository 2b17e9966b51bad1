// One kind of device behind the media SDK: count, current id, selection and
// listing. Ids and names are wide here and UTF-8 at the SDK.
#pragma once

#include <string>

class IAgoraDeviceManager {
public:
    virtual int GetDeviceCount() = 0;
    virtual std::wstring GetCurDeviceId() = 0;
    virtual bool SetCurDevice(const wchar_t* id) = 0;
    virtual bool GetDevice(int index, std::wstring& name, std::wstring& id) = 0;

protected:
    ~IAgoraDeviceManager() = default;
};
