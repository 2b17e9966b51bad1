// The media interface over the ZEGO wrapper: stream ids in place of user
// ids and canvases, the stored room settings in place of the join's
// arguments. All state lives in CZegoEngine.
#pragma once

#include <string>

#include "CMediaItem.h"

// The default audio endpoint of a data flow (0 render, 1 capture) through
// Core Audio: true only when the friendly name was read; the id can be
// filled even then.
bool GetDefaultAudioEndpoint(int dataFlow, std::wstring& id, std::wstring& name);
// Plays a sound file once, asynchronously, outside the SDK.
int32_t PlaySoundFile(const std::wstring& path);

class CZegoObjectHelper : public CMediaItem {
public:
    void InitEngine() override;
    void UninitEngine() override;
    int32_t JoinChannel(const std::wstring& channel, uint32_t uid, const std::string& token) override;
    void ConfigVideoStream(int32_t) override {}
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
    void SetRemoteVideoStreamType(uint32_t, bool) override {}
    void OnRemoteStreamUpdated(void* streamRecord) override;
    void OnRemoteStreamRemoved(void* userStreamRecord) override;
};
