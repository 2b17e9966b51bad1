// The ZEGO live-room SDK as the live client calls it: free functions that
// run on the caller's thread, and callback interfaces that the SDK calls on
// its own threads. Participants meet through the rtcnet broker: the account
// is the app id and the user id, its password the app sign as lower-case
// hex. A user's streams are tracks of its room presence, each with its extra
// text; others learn them as stream updates.
#pragma once

#include "ZegoVideoCapture.h"

namespace ZEGO {

namespace AV {

enum PublishChannelIndex {
    PUBLISH_CHN_MAIN = 0,
    PUBLISH_CHN_AUX = 1,
};

enum AudioDeviceType {
    AudioDevice_Input = 0,
    AudioDevice_Output = 1,
};

enum DeviceState {
    Device_Added = 0,
    Device_Deleted = 1,
};

// Device changes, reported on an SDK thread when the machine's devices
// change.
class IZegoDeviceStateCallback {
public:
    virtual ~IZegoDeviceStateCallback() {}
    virtual void OnAudioDeviceStateChanged(AudioDeviceType deviceType, const char* deviceId, int state) {
        (void)deviceType, (void)deviceId, (void)state;
    }
    virtual void OnVideoDeviceStateChanged(const char* deviceId, int state) { (void)deviceId, (void)state; }
};

}  // namespace AV

namespace LIVEROOM {

// Error codes of the room callbacks.
enum {
    kLoginRefused = 10001001,    // the account or its app sign was refused
    kLoginNoNetwork = 10001002,  // no broker answered
};

enum ZegoStreamUpdateType {
    StreamAdded = 2001,
    StreamDeleted = 2002,
};

// The texts are valid during the callback only.
struct ZegoStreamInfo {
    const char* szUserId;
    const char* szUserName;
    const char* szStreamId;
    const char* szExtraInfo;
};

class IRoomCallback {
public:
    virtual ~IRoomCallback() {}
    virtual void OnInitSDK(int errorCode) { (void)errorCode; }
    virtual void OnLoginRoom(int errorCode, const char* roomId, const ZegoStreamInfo* streams,
                             unsigned int count) {
        (void)errorCode, (void)roomId, (void)streams, (void)count;
    }
    // The room connection came back after a loss.
    virtual void OnReconnect(int errorCode, const char* roomId) { (void)errorCode, (void)roomId; }
    // The room connection was lost; the SDK is reconnecting.
    virtual void OnTempBroken(int errorCode, const char* roomId) { (void)errorCode, (void)roomId; }
    virtual void OnStreamUpdated(ZegoStreamUpdateType type, const ZegoStreamInfo* streams, unsigned int count,
                                 const char* roomId) {
        (void)type, (void)streams, (void)count, (void)roomId;
    }
};

// Quality grades: 0 excellent, 1 good, 2 medium, 3 poor.
class ILivePublisherCallback {
public:
    virtual ~ILivePublisherCallback() {}
    // Every 3 s per published stream; kbps is 0.0 when nothing was sent.
    virtual void OnPublishQualityUpdate(const char* streamId, int quality, double videoFps,
                                        double videoKbps) {
        (void)streamId, (void)quality, (void)videoFps, (void)videoKbps;
    }
    // The camera's first picture after it started.
    virtual void OnCaptureVideoFirstFrame() {}
};

class ILivePlayerCallback {
public:
    virtual ~ILivePlayerCallback() {}
    // Every 3 s per played stream; kbps is 0.0 when nothing arrived.
    virtual void OnPlayQualityUpdate(const char* streamId, int quality, double videoFps, double videoKbps) {
        (void)streamId, (void)quality, (void)videoFps, (void)videoKbps;
    }
    // Status 0: on; otherwise off. Reported for each stream of the user.
    virtual void OnRemoteCameraStatusUpdate(const char* streamId, int status, int reason) {
        (void)streamId, (void)status, (void)reason;
    }
    virtual void OnRemoteMicStatusUpdate(const char* streamId, int status, int reason) {
        (void)streamId, (void)status, (void)reason;
    }
    virtual void OnRenderRemoteVideoFirstFrame(const char* streamId) { (void)streamId; }
};

bool SetLogDir(const char* logDir, const char* logFileName = nullptr);
void SetUseTestEnv(bool useTestEnv);
bool SetConfig(const char* config);
// False for a missing or empty sign. OnInitSDK follows on an SDK thread
// once a room callback is set.
bool InitSDK(unsigned int appId, const unsigned char* appSign, int signLength);
// Logs out, stops publishing and playing and ends the SDK's threads.
bool UnInitSDK();
bool SetUser(const char* userId, const char* userName);

bool SetLivePublisherCallback(ILivePublisherCallback* callback);
bool SetLivePlayerCallback(ILivePlayerCallback* callback);
bool SetRoomCallback(IRoomCallback* callback);
bool SetDeviceStateCallback(AV::IZegoDeviceStateCallback* callback);

// Accepted only after InitSDK and SetUser, with a broker to reach and no
// room yet; the outcome comes as OnLoginRoom.
bool LoginRoom(const char* roomId, int role, const char* roomName = "");
bool LogoutRoom();

bool SetPreviewView(void* view, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool SetPreviewViewMode(int mode, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool StartPreview(AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool StopPreview(AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);

bool SetVideoBitrate(int bitrate, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool SetVideoFPS(int fps, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool SetVideoCaptureResolution(int width, int height, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool SetVideoEncodeResolution(int width, int height, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);

// The main channel publishes the camera at its encode resolution; the
// auxiliary channel what the external capture device hands over.
bool StartPublishing2(const char* title, const char* streamId, int flag, const char* params,
                      AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool StopPublishing(int flag, const char* msg, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool SetPublishStreamExtraInfo(const char* extraInfo, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
bool MuteVideoPublish(bool mute, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);

bool EnableMic(bool enable);
bool EnableLoopback(bool enable);
bool EnableCamera(bool enable, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
// Mixes the computer's sound output into the published audio.
bool EnableMixSystemPlayout(bool enable);

// Devices by the ids of the machine facts; an unknown id is refused.
bool SetAudioDevice(AV::AudioDeviceType type, const char* deviceId);
bool SetVideoDevice(const char* deviceId, AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);
void SetMicDeviceMute(const char* deviceId, bool mute);
void SetSpeakerDeviceMute(const char* deviceId, bool mute);
// The default device's id into a buffer whose size *length gives; *length
// receives the id's length. False (nothing written, *length the size needed)
// when the buffer is too small, or when there is no such device.
bool GetDefaultAudioDeviceId(AV::AudioDeviceType type, char* deviceId, unsigned int* length);
bool GetDefaultVideoDeviceId(char* deviceId, unsigned int* length);

// Plays a stream into a view (frames render there); a stream not yet
// published is received once it appears.
bool StartPlayingStream(const char* streamId, void* view, const char* params = nullptr);
bool UpdatePlayView(void* view, const char* streamId);
bool StopPlayingStream(const char* streamId);
bool SetViewMode(int mode, const char* streamId);

}  // namespace LIVEROOM

namespace SOUNDLEVEL {

struct ZegoSoundLevelInfo {
    const char* szStreamID;
    float soundLevel;  // 0 to 100
};

class IZegoSoundLevelCallback {
public:
    virtual ~IZegoSoundLevelCallback() {}
    // Every 200 ms: one entry per played stream (also none).
    virtual void OnSoundLevelUpdate(ZegoSoundLevelInfo* levels, unsigned int count) {
        (void)levels, (void)count;
    }
    // Every 200 ms: the own microphone.
    virtual void OnCaptureSoundLevelUpdate(ZegoSoundLevelInfo* level) { (void)level; }
};

bool SetSoundLevelCallback(IZegoSoundLevelCallback* callback);
bool StartSoundLevelMonitor();
bool StopSoundLevelMonitor();

}  // namespace SOUNDLEVEL

namespace MIXSTREAM {

class IZegoMixStreamCallback {
public:
    virtual ~IZegoMixStreamCallback() {}
    virtual void OnMixStream(unsigned int errorCode, const char* mixStreamId, int seq) {
        (void)errorCode, (void)mixStreamId, (void)seq;
    }
};

}  // namespace MIXSTREAM

namespace VCAP {

// The channel's video comes from the factory's device from the next publish
// on; the factory stays the caller's.
bool SetVideoCaptureFactory(AVE::VideoCaptureFactory* factory,
                            AV::PublishChannelIndex index = AV::PUBLISH_CHN_MAIN);

}  // namespace VCAP

}  // namespace ZEGO

// The audio source of the auxiliary channel (0: none of its own).
void zego_external_audio_device_set_audio_src_for_auxiliary_publish_channel(int source);
