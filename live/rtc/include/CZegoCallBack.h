// The ZEGO SDK's callbacks, all in one object inside the ZEGO engine. Each
// event it cares about becomes message 1219 posted to the live window with
// the event type in the first parameter and a plain value or a heap record
// in the second; the receiver frees the record. Device changes are handled
// here, on the SDK's thread, by selecting another device.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "LiveMessages.h"
#include "ZegoLiveRoom.h"

enum ZegoEventType {
    ZEGO_EVENT_LOGIN = 0,               // own user id
    ZEGO_EVENT_FIRST_LOCAL_FRAME = 1,   // 0
    ZEGO_EVENT_USER_JOINED = 2,         // user id
    ZEGO_EVENT_USER_OFFLINE = 4,        // ZegoStreamEvent
    ZEGO_EVENT_FIRST_REMOTE_FRAME = 5,  // user id
    ZEGO_EVENT_STREAM_UPDATED = 6,      // ZegoStreamEvent
    ZEGO_EVENT_RECONNECTED = 7,         // own user id
    ZEGO_EVENT_MUTE_AUDIO = 9,          // _AGE_USER_MUTE_AUDIO
    ZEGO_EVENT_MUTE_VIDEO = 10,         // _AGE_USER_MUTE_AUDIO
    ZEGO_EVENT_NETWORK_QUALITY = 11,    // _AGE_NETWORK_QUALITY
    ZEGO_EVENT_AUDIO_VOLUME = 12,       // _AGE_AUDIO_VOLUME_INDICATION
};

// Frees the record that an event of this type carries; plain values and
// unknown types are left alone.
void FreeZegoEventRecord(WPARAM type, LPARAM value);

// The volume of event 12 for a level of 0 to 100.
uint32_t ZegoVolumeOf(float level);

class CZegoCallBack : public ZEGO::LIVEROOM::ILivePublisherCallback,
                      public ZEGO::LIVEROOM::ILivePlayerCallback,
                      public ZEGO::LIVEROOM::IRoomCallback,
                      public ZEGO::SOUNDLEVEL::IZegoSoundLevelCallback,
                      public ZEGO::AV::IZegoDeviceStateCallback,
                      public ZEGO::MIXSTREAM::IZegoMixStreamCallback {
public:
    void SetNotifyWnd(HWND window) { m_window.store(window); }
    HWND GetNotifyWnd() const { return m_window.load(); }
    // Posts 1219; without a window (or when the post fails) the record is
    // freed and the event dropped.
    void PostEvent(WPARAM type, LPARAM value);

    // Room.
    void OnInitSDK(int errorCode) override;
    void OnLoginRoom(int errorCode, const char* roomId, const ZEGO::LIVEROOM::ZegoStreamInfo* streams,
                     unsigned int count) override;
    void OnReconnect(int errorCode, const char* roomId) override;
    void OnStreamUpdated(ZEGO::LIVEROOM::ZegoStreamUpdateType type,
                         const ZEGO::LIVEROOM::ZegoStreamInfo* streams, unsigned int count,
                         const char* roomId) override;
    // Player.
    void OnPlayQualityUpdate(const char* streamId, int quality, double videoFps, double videoKbps) override;
    void OnRemoteCameraStatusUpdate(const char* streamId, int status, int reason) override;
    void OnRemoteMicStatusUpdate(const char* streamId, int status, int reason) override;
    void OnRenderRemoteVideoFirstFrame(const char* streamId) override;
    // Publisher.
    void OnPublishQualityUpdate(const char* streamId, int quality, double videoFps,
                                double videoKbps) override;
    void OnCaptureVideoFirstFrame() override;
    // Sound level.
    void OnSoundLevelUpdate(ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo* levels, unsigned int count) override;
    void OnCaptureSoundLevelUpdate(ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo* level) override;
    // Device state.
    void OnAudioDeviceStateChanged(ZEGO::AV::AudioDeviceType deviceType, const char* deviceId,
                                   int state) override;
    void OnVideoDeviceStateChanged(const char* deviceId, int state) override;

private:
    static uint32_t _OwnUserId();
    // The stream's user id; false when no table entry holds the stream.
    static bool _StreamUser(const char* streamId, uint32_t& userId);
    void _PostUserState(WPARAM type, const char* streamId, int status);

    std::atomic<HWND> m_window{nullptr};
};
