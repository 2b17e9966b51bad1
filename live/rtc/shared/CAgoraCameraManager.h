// Cameras: selection and the preview test of the device check.
#pragma once

#include <windows.h>

#include "IAgoraDeviceManager.h"
#include "IAgoraRtcEngine.h"

class CAgoraCameraManager : public IAgoraDeviceManager {
public:
    CAgoraCameraManager() = default;
    ~CAgoraCameraManager();
    CAgoraCameraManager(const CAgoraCameraManager&) = delete;
    CAgoraCameraManager& operator=(const CAgoraCameraManager&) = delete;

    bool Create(agora::rtc::IRtcEngine* engine);
    void Close();

    int GetDeviceCount() override;
    std::wstring GetCurDeviceId() override;
    bool SetCurDevice(const wchar_t* id) override;
    bool GetDevice(int index, std::wstring& name, std::wstring& id) override;

    void SetCameraTest(HWND view, bool on);
    bool IsTesting() const { return m_testing; }

private:
    agora::rtc::AVideoDeviceManager m_manager;
    agora::rtc::IVideoDeviceCollection* m_collection = nullptr;
    bool m_testing = false;
};
