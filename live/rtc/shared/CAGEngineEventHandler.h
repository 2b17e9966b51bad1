// The process's one media event handler: on the SDK's threads it copies
// each event it cares about into a heap record and posts it to the
// receiving window, which frees it. With no window, or when the post
// fails (the window is gone), the record is freed here.
#pragma once

#include <windows.h>

#include <atomic>

#include "AgoraEventMessages.h"
#include "IAgoraRtcEngine.h"

class CAGEngineEventHandler : public agora::rtc::IRtcEngineEventHandler {
public:
    CAGEngineEventHandler();
    ~CAGEngineEventHandler() override = default;

    void SetNotifyWnd(HWND wnd) { m_hMainWnd.store(wnd); }
    HWND GetNotifyWnd() const { return m_hMainWnd.load(); }
    // A program's switch: the remote video's statistics written as a debug
    // line with its width and height (the extra-channel helper turns it on).
    void SetRemoteVideoStatsLine(bool on) { m_remoteVideoStatsLine.store(on); }

    void onWarning(int warn, const char* msg) override;
    void onError(int err, const char* msg) override;
    void onJoinChannelSuccess(const char* channel, agora::rtc::uid_t uid, int elapsed) override;
    void onRejoinChannelSuccess(const char* channel, agora::rtc::uid_t uid, int elapsed) override;
    void onLeaveChannel(const agora::rtc::RtcStats& stat) override;
    void onUserJoined(agora::rtc::uid_t uid, int elapsed) override;
    void onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason) override;
    void onLastmileQuality(int quality) override;
    void onConnectionInterrupted() override;
    void onConnectionLost() override;
    void onApiCallExecuted(int err, const char* api, const char* result) override;
    void onAudioQuality(agora::rtc::uid_t uid, int quality, unsigned short delay,
                        unsigned short lost) override;
    void onRtcStats(const agora::rtc::RtcStats& stat) override;
    void onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality) override;
    void onLocalVideoStats(const agora::rtc::LocalVideoStats& stats) override;
    void onRemoteVideoStats(const agora::rtc::RemoteVideoStats& stats) override;
    void onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo* speakers, unsigned int speakerNumber,
                                 int totalVolume) override;
    void onVideoStopped() override;
    void onFirstLocalVideoFrame(int width, int height, int elapsed) override;
    void onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height, int elapsed) override;
    void onFirstRemoteVideoFrame(agora::rtc::uid_t uid, int width, int height, int elapsed) override;
    void onUserMuteAudio(agora::rtc::uid_t uid, bool muted) override;
    void onUserMuteVideo(agora::rtc::uid_t uid, bool muted) override;
    void onUserEnableVideo(agora::rtc::uid_t uid, bool enabled) override;
    void onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) override;
    void onCameraReady() override;
    void onAudioEffectFinished(int soundId) override;
    void onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) override;

private:
    // Posts the record, or frees it when nobody takes it.
    template <typename T>
    void _Post(AgoraEventId id, T* record);
    void _PostValue(AgoraEventId id, WPARAM value);

    std::atomic<HWND> m_hMainWnd{nullptr};
    std::atomic<bool> m_remoteVideoStatsLine{false};
};

// The static handler that the engine wrapper hands to the SDK.
CAGEngineEventHandler& GetAgoraEventHandler();
