// The media interface over the Agora engine wrapper: live broadcasting as
// a broadcaster, a 424x240 main video, a 320x180 low stream that remote
// users get by default, volume reports every 500 ms.
#pragma once

#include "CAgoraAudInputManager.h"
#include "CAgoraCameraManager.h"
#include "CAgoraPlayoutManager.h"
#include "CMediaItem.h"

class CAgoraEngine;

// Borrows both engine pointers and owns the three device managers. CMediaEngineHolder creates it
// for engine type 0 and reaches it through CMediaItem.
class AgoraObjectHelper : public CMediaItem {
public:
    AgoraObjectHelper() = default;
    ~AgoraObjectHelper();

    void InitEngine() override;
    void UninitEngine() override;
    // Returns -1 when the engine is not usable, otherwise the wrapper's own result.
    int32_t JoinChannel(const std::wstring& channel, uint32_t uid, const std::string& token) override;
    void ConfigVideoStream(int32_t uid) override;
    int32_t PlayAudioFile(const std::wstring& filePath, bool loopback, bool replace, int32_t cycle) override;
    bool EnableLocalAudio(bool enable) override;
    bool EnableLocalVideo(bool enable) override;
    void EnableRemoteVideo(uint32_t uid, bool enable) override;
    int32_t EnableLoopbackRecording(bool enable) override;
    int32_t MuteLocalVideo(bool mute) override;
    int32_t IsScreenSharing() override;
    bool StopScreenShare() override;
    int32_t StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                             bool byScreenRegion, int32_t bitrate, int32_t width, int32_t height) override;
    void SetNotifyWnd(HWND window) override;
    bool LeaveChannel() override;
    void ApplyDeviceConfig(std::shared_ptr<CConfigIni>& config) override;
    void SetupLocalVideo(uint32_t uid, HWND view) override;
    void SetupRemoteVideo(uint32_t uid, HWND view) override;
    void SetRemoteVideoStreamType(uint32_t uid, bool big) override;
    // Both stream notifications are ignored: the records they carry are neither read nor freed
    // here.
    void OnRemoteStreamUpdated(void*) override {}
    void OnRemoteStreamRemoved(void*) override {}

    // These references point into this object, so they must not be kept after it is destroyed,
    // which happens when the holder creates another engine.
    CAgoraAudInputManager& Microphones() { return m_audInput; }
    CAgoraCameraManager& Cameras() { return m_camera; }
    CAgoraPlayoutManager& Speakers() { return m_playout; }

private:
    // After UninitEngine the SDK engine is gone: every operation does
    // nothing.
    bool _Usable() const { return m_engine != nullptr && m_rtcEngine != nullptr && !m_released; }

    // Not owned: set by InitEngine and released through CAgoraEngine::ReleaseEngine, never deleted
    // here.
    CAgoraEngine* m_engine = nullptr;
    // Null before InitEngine, after UninitEngine, and when the SDK engine could not be obtained.
    agora::rtc::IRtcEngine* m_rtcEngine = nullptr;
    CAgoraAudInputManager m_audInput;
    CAgoraCameraManager m_camera;
    CAgoraPlayoutManager m_playout;
    // Set at the end of UninitEngine and cleared at the start of InitEngine; m_engine is not
    // reset, so its being non-null is not enough to prove the engine alive.
    bool m_released = false;
};
