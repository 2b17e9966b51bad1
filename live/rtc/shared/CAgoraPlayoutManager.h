// Speakers: selection, mute and the playback tests of the device check.
// Closing does not stop a running playback test (it plays out by itself).
#pragma once

#include <string>

#include "IAgoraRtcEngine.h"

class CAgoraPlayoutManager {
public:
    CAgoraPlayoutManager() = default;
    ~CAgoraPlayoutManager();
    CAgoraPlayoutManager(const CAgoraPlayoutManager&) = delete;
    CAgoraPlayoutManager& operator=(const CAgoraPlayoutManager&) = delete;

    bool Create(agora::rtc::IRtcEngine* engine);
    void Close();
    void Release() { Close(); }

    int GetDeviceCount();
    std::wstring GetCurDeviceId();
    bool SetCurDevice(const wchar_t* id);
    bool GetDevice(int index, std::wstring& name, std::wstring& id);

    bool SetPlaybackMute(bool mute);
    void TestPlayback(bool on, const char* file);
    // The check sound "DeviceCheck/mysoul.mp3" beside the program, every call.
    void PlayCheckSound(bool on);
    bool IsTesting() const { return m_testing; }

private:
    agora::rtc::AAudioDeviceManager m_manager;
    agora::rtc::IAudioDeviceCollection* m_collection = nullptr;
    bool m_testing = false;
};
