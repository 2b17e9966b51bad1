// Microphones: selection, mute and the level test of the device check,
// whose volume reports go to the test's own window meanwhile.
#pragma once

#include <windows.h>

#include "IAgoraDeviceManager.h"
#include "IAgoraRtcEngine.h"

class CAgoraAudInputManager : public IAgoraDeviceManager {
public:
    CAgoraAudInputManager() = default;
    ~CAgoraAudInputManager();
    CAgoraAudInputManager(const CAgoraAudInputManager&) = delete;
    CAgoraAudInputManager& operator=(const CAgoraAudInputManager&) = delete;

    bool Create(agora::rtc::IRtcEngine* engine);
    void Close();

    int GetDeviceCount() override;
    std::wstring GetCurDeviceId() override;
    bool SetCurDevice(const wchar_t* id) override;
    bool GetDevice(int index, std::wstring& name, std::wstring& id) override;

    bool SetRecordingMute(bool mute);
    void SetRecordingTest(HWND window, bool on);
    bool IsTesting() const { return m_testing; }

private:
    bool m_testing = false;
    HWND m_savedWnd = nullptr;
    agora::rtc::AAudioDeviceManager m_manager;
    agora::rtc::IAudioDeviceCollection* m_collection = nullptr;
};
