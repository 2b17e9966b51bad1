// The process-wide holder of the lesson's media engine. Every caller goes
// through it and never learns which engine is in use; without an engine
// every forwarder does nothing and returns 0, except JoinChannel, which
// reports -1 so that the caller does not wait for a join that never comes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CMediaItem.h"

class CMediaEngineHolder {
public:
    static CMediaEngineHolder* GetInstance();

    // 0 Agora, 1 ZEGO, other values nothing. The new engine becomes the current one.
    void CreateEngine(int32_t type);
    bool HasEngine() const { return m_engine != nullptr; }

    void InitEngine();
    void UninitEngine();
    int32_t JoinChannel(const std::wstring& channel, uint32_t uid, const std::string& token);
    void ConfigVideoStream(int32_t uid);
    int32_t PlayAudioFile(const std::wstring& filePath, bool loopback, bool replace, int32_t cycle);
    void EnableLocalAudio(bool enable);
    void EnableLocalVideo(bool enable);
    void EnableRemoteVideo(uint32_t uid, bool enable);
    void EnableLoopbackRecording(bool enable);
    int32_t MuteLocalVideo(bool mute);
    int32_t IsScreenSharing();
    void StopScreenShare();
    int32_t StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                             bool byScreenRegion, int32_t bitrate, int32_t width, int32_t height);
    void SetNotifyWnd(HWND window);
    void LeaveChannel();
    void ApplyDeviceConfig(std::shared_ptr<CConfigIni>& config);
    void SetupLocalVideo(uint32_t uid, HWND view);
    void SetupRemoteVideo(uint32_t uid, HWND view);
    void SetRemoteVideoStreamType(uint32_t uid, bool big);
    void OnRemoteStreamUpdated(void* streamRecord);
    void OnRemoteStreamRemoved(void* userStreamRecord);

private:
    CMediaEngineHolder() = default;
    ~CMediaEngineHolder();
    CMediaEngineHolder(const CMediaEngineHolder&) = delete;
    CMediaEngineHolder& operator=(const CMediaEngineHolder&) = delete;

    CMediaItem* m_engine = nullptr;
    // The Agora engine object, kept until it is replaced or the process
    // ends (the interface has no virtual destructor).
    std::unique_ptr<class AgoraObjectHelper> m_agora;
    std::unique_ptr<class CZegoObjectHelper> m_zego;
};
