// The real-time media SDK's interface as the live client, the main client's
// device check and the extra-channel helper call it: an engine made by
// createAgoraRtcEngine, initialised with an application id and one event
// handler. Calls run on the caller's thread; events come on the SDK's own
// threads. Participants meet through the rtcnet broker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace agora {
namespace media {

// Sees the pictures of the own camera as I420 on the SDK's capture thread.
// A false result from onCaptureVideoFrame is ignored here: the picture goes
// on unchanged.
class IVideoFrameObserver {
public:
    enum VIDEO_FRAME_TYPE { FRAME_TYPE_YUV420 = 0 };
    // The planes stay valid only during the call.
    struct VideoFrame {
        VIDEO_FRAME_TYPE type = FRAME_TYPE_YUV420;
        int width = 0;
        int height = 0;
        int yStride = 0;
        int uStride = 0;
        int vStride = 0;
        void* yBuffer = nullptr;
        void* uBuffer = nullptr;
        void* vBuffer = nullptr;
        int rotation = 0;
        int64_t renderTimeMs = 0;
        int avsync_type = 0;
    };

    virtual ~IVideoFrameObserver() {}
    virtual bool onCaptureVideoFrame(VideoFrame& videoFrame) = 0;
    virtual bool onPreEncodeVideoFrame(VideoFrame& videoFrame) = 0;
    virtual bool onRenderVideoFrame(unsigned int uid, VideoFrame& videoFrame) = 0;
    virtual bool getSmoothRenderingEnabled() = 0;
    virtual uint32_t getObservedFramePosition() = 0;
};

// Reached through IRtcEngine::queryInterface with AGORA_IID_MEDIA_ENGINE.
class IMediaEngine {
public:
    virtual void release() = 0;
    // One observer per engine; null unregisters. Returns after a picture
    // being handed to the old observer has been handled.
    virtual int registerVideoFrameObserver(IVideoFrameObserver* observer) = 0;

protected:
    virtual ~IMediaEngine() {}
};

}  // namespace media

namespace rtc {

typedef unsigned int uid_t;
typedef void* view_t;

enum { MAX_DEVICE_ID_LENGTH = 512 };

enum ERROR_CODE_TYPE {
    ERR_OK = 0,
    ERR_FAILED = 1,
    ERR_INVALID_ARGUMENT = 2,
    ERR_NOT_READY = 3,
    ERR_NOT_SUPPORTED = 4,
    ERR_REFUSED = 5,
    ERR_NOT_INITIALIZED = 7,
    ERR_JOIN_CHANNEL_REJECTED = 17,
    ERR_LEAVE_CHANNEL_REJECTED = 18,
    ERR_INVALID_APP_ID = 101,
    ERR_INVALID_CHANNEL_NAME = 102,
    ERR_TOKEN_EXPIRED = 109,
    ERR_INVALID_TOKEN = 110,
    ERR_START_CAMERA = 1003,
    ERR_CAMERA_IN_USE = 1502,
};

enum USER_OFFLINE_REASON_TYPE {
    USER_OFFLINE_QUIT = 0,
    USER_OFFLINE_DROPPED = 1,
    USER_OFFLINE_BECOME_AUDIENCE = 2,
};

enum CHANNEL_PROFILE_TYPE {
    CHANNEL_PROFILE_COMMUNICATION = 0,
    CHANNEL_PROFILE_LIVE_BROADCASTING = 1,
};

enum CLIENT_ROLE_TYPE {
    CLIENT_ROLE_BROADCASTER = 1,
    CLIENT_ROLE_AUDIENCE = 2,
};

// Profiles by number: 20 320x240, 23 424x240 (both 15 fps), 30 640x360,
// 40 640x480; any other 640x480.
typedef int VIDEO_PROFILE_TYPE;

enum REMOTE_VIDEO_STREAM_TYPE {
    REMOTE_VIDEO_STREAM_HIGH = 0,
    REMOTE_VIDEO_STREAM_LOW = 1,
};

enum RENDER_MODE_TYPE {
    RENDER_MODE_HIDDEN = 1,
    RENDER_MODE_FIT = 2,
};

enum INTERFACE_ID_TYPE {
    AGORA_IID_AUDIO_DEVICE_MANAGER = 1,
    AGORA_IID_VIDEO_DEVICE_MANAGER = 2,
    AGORA_IID_RTC_ENGINE_PARAMETER = 3,
    AGORA_IID_MEDIA_ENGINE = 4,
};

// Call statistics, as the leave event reports them (104 bytes).
struct RtcStats {
    unsigned int duration;
    unsigned int txBytes;
    unsigned int rxBytes;
    unsigned short txKBitRate;
    unsigned short rxKBitRate;
    unsigned short rxAudioKBitRate;
    unsigned short txAudioKBitRate;
    unsigned short rxVideoKBitRate;
    unsigned short txVideoKBitRate;
    unsigned short lastmileDelay;
    unsigned short txPacketLossRate;
    unsigned short rxPacketLossRate;
    unsigned short reserved0;
    unsigned int users;
    float cpuAppUsage;
    float cpuTotalUsage;
    int gatewayRtt;
    float memoryAppUsageRatio;
    float memoryTotalUsageRatio;
    int memoryAppUsageInKbytes;
    unsigned int txVideoFrames;
    unsigned int rxVideoFrames;
    unsigned int reserved[9];
};
static_assert(sizeof(RtcStats) == 104, "RtcStats is 104 bytes");

struct LocalVideoStats {
    int sentBitrate;
    int sentFrameRate;
};

struct RemoteVideoStats {
    uid_t uid;
    int delay;
    int width;
    int height;
    int receivedBitrate;
    int receivedFrameRate;
    REMOTE_VIDEO_STREAM_TYPE rxStreamType;
};

struct AudioVolumeInfo {
    uid_t uid;
    unsigned int volume;  // 0 to 255
};

struct VideoCanvas {
    view_t view = nullptr;
    int renderMode = RENDER_MODE_HIDDEN;
    const char* channelId = "";
    uid_t uid = 0;
    void* priv = nullptr;
    VideoCanvas() = default;
    VideoCanvas(view_t v, int mode, uid_t u) : view(v), renderMode(mode), uid(u) {}
};

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Rectangle() = default;
    Rectangle(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
};

struct VideoDimensions {
    int width = 0;
    int height = 0;
};

struct ScreenCaptureParameters {
    VideoDimensions dimensions;
    int frameRate = 5;
    int bitrate = 0;  // 0: the SDK's standard
    bool captureMouseCursor = true;
};

// Events, on the SDK's threads. Everything does nothing unless overridden.
class IRtcEngineEventHandler {
public:
    virtual ~IRtcEngineEventHandler() {}
    virtual void onWarning(int warn, const char* msg) { (void)warn, (void)msg; }
    virtual void onError(int err, const char* msg) { (void)err, (void)msg; }
    virtual void onJoinChannelSuccess(const char* channel, uid_t uid, int elapsed) {
        (void)channel, (void)uid, (void)elapsed;
    }
    virtual void onRejoinChannelSuccess(const char* channel, uid_t uid, int elapsed) {
        (void)channel, (void)uid, (void)elapsed;
    }
    virtual void onLeaveChannel(const RtcStats& stats) { (void)stats; }
    virtual void onUserJoined(uid_t uid, int elapsed) { (void)uid, (void)elapsed; }
    virtual void onUserOffline(uid_t uid, USER_OFFLINE_REASON_TYPE reason) { (void)uid, (void)reason; }
    virtual void onLastmileQuality(int quality) { (void)quality; }
    virtual void onConnectionInterrupted() {}
    virtual void onConnectionLost() {}
    virtual void onApiCallExecuted(int err, const char* api, const char* result) {
        (void)err, (void)api, (void)result;
    }
    virtual void onAudioQuality(uid_t uid, int quality, unsigned short delay, unsigned short lost) {
        (void)uid, (void)quality, (void)delay, (void)lost;
    }
    virtual void onRtcStats(const RtcStats& stats) { (void)stats; }
    virtual void onNetworkQuality(uid_t uid, int txQuality, int rxQuality) {
        (void)uid, (void)txQuality, (void)rxQuality;
    }
    virtual void onLocalVideoStats(const LocalVideoStats& stats) { (void)stats; }
    virtual void onRemoteVideoStats(const RemoteVideoStats& stats) { (void)stats; }
    virtual void onAudioVolumeIndication(const AudioVolumeInfo* speakers, unsigned int speakerNumber,
                                         int totalVolume) {
        (void)speakers, (void)speakerNumber, (void)totalVolume;
    }
    virtual void onVideoStopped() {}
    virtual void onFirstLocalVideoFrame(int width, int height, int elapsed) {
        (void)width, (void)height, (void)elapsed;
    }
    virtual void onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) {
        (void)uid, (void)width, (void)height, (void)elapsed;
    }
    virtual void onFirstRemoteVideoFrame(uid_t uid, int width, int height, int elapsed) {
        (void)uid, (void)width, (void)height, (void)elapsed;
    }
    virtual void onUserMuteAudio(uid_t uid, bool muted) { (void)uid, (void)muted; }
    virtual void onUserMuteVideo(uid_t uid, bool muted) { (void)uid, (void)muted; }
    virtual void onUserEnableVideo(uid_t uid, bool enabled) { (void)uid, (void)enabled; }
    virtual void onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
        (void)deviceId, (void)deviceType, (void)deviceState;
    }
    virtual void onCameraReady() {}
    virtual void onAudioEffectFinished(int soundId) { (void)soundId; }
    virtual void onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
        (void)deviceId, (void)deviceType, (void)deviceState;
    }
};

struct RtcEngineContext {
    IRtcEngineEventHandler* eventHandler = nullptr;
    const char* appId = nullptr;
    void* context = nullptr;
};

class IRtcEngine {
public:
    // Ends the engine: leaves, stops its threads and joins them, frees it.
    virtual void release(bool sync = false) = 0;
    virtual int initialize(const RtcEngineContext& context) = 0;
    virtual int queryInterface(INTERFACE_ID_TYPE iid, void** inter) = 0;
    virtual int setChannelProfile(CHANNEL_PROFILE_TYPE profile) = 0;
    virtual int setClientRole(CLIENT_ROLE_TYPE role) = 0;
    virtual int joinChannel(const char* token, const char* channelId, const char* info, uid_t uid) = 0;
    virtual int leaveChannel() = 0;
    virtual int enableVideo() = 0;
    virtual int disableVideo() = 0;
    virtual int enableAudio() = 0;
    virtual int disableAudio() = 0;
    virtual int setVideoProfile(VIDEO_PROFILE_TYPE profile, bool swapWidthAndHeight) = 0;
    virtual int startPreview() = 0;
    virtual int stopPreview() = 0;
    virtual int setupLocalVideo(const VideoCanvas& canvas) = 0;
    virtual int setupRemoteVideo(const VideoCanvas& canvas) = 0;
    virtual int enableLocalVideo(bool enabled) = 0;
    virtual int setRemoteVideoStreamType(uid_t uid, REMOTE_VIDEO_STREAM_TYPE streamType) = 0;
    virtual int setRemoteDefaultVideoStreamType(REMOTE_VIDEO_STREAM_TYPE streamType) = 0;
    virtual int enableDualStreamMode(bool enabled) = 0;
    virtual int enableAudioVolumeIndication(int interval, int smooth) = 0;
    virtual int startScreenCaptureByScreenRect(const Rectangle& screenRect, const Rectangle& regionRect,
                                               const ScreenCaptureParameters& params) = 0;
    virtual int startScreenCaptureByWindowId(view_t windowId, const Rectangle& regionRect,
                                             const ScreenCaptureParameters& params) = 0;
    virtual int stopScreenCapture() = 0;
    virtual int enableLastmileTest() = 0;
    virtual int disableLastmileTest() = 0;
    virtual int setParameters(const char* parameters) = 0;

protected:
    virtual ~IRtcEngine() {}
};

// The engine's parameters: JSON texts and typed values by key.
class IRtcEngineParameter {
public:
    virtual void release() = 0;
    virtual int setBool(const char* key, bool value) = 0;
    virtual int setInt(const char* key, int value) = 0;
    virtual int setString(const char* key, const char* value) = 0;
    virtual int setParameters(const char* json) = 0;
    virtual int getInt(const char* key, int& value) = 0;
    virtual int getBool(const char* key, bool& value) = 0;
    // Converts a path for the SDK (here: checks it fits and copies it).
    virtual int convertPath(const char* filePath, char* value) = 0;

protected:
    virtual ~IRtcEngineParameter() {}
};

class AParameter {
public:
    explicit AParameter(IRtcEngine& engine) { _Init(&engine); }
    explicit AParameter(IRtcEngine* engine) { _Init(engine); }
    ~AParameter() {
        if (m_parameter != nullptr) {
            m_parameter->release();
        }
    }
    AParameter(const AParameter&) = delete;
    AParameter& operator=(const AParameter&) = delete;
    IRtcEngineParameter* operator->() const { return m_parameter; }
    IRtcEngineParameter* get() const { return m_parameter; }

private:
    void _Init(IRtcEngine* engine) {
        void* parameter = nullptr;
        if (engine != nullptr && engine->queryInterface(AGORA_IID_RTC_ENGINE_PARAMETER, &parameter) == 0) {
            m_parameter = static_cast<IRtcEngineParameter*>(parameter);
        }
    }
    IRtcEngineParameter* m_parameter = nullptr;
};

// Typed operations over the parameter interface. Each returns 0 on success,
// a negative error code otherwise.
class RtcEngineParameters {
public:
    explicit RtcEngineParameters(IRtcEngine& engine) : m_parameter(engine) {}
    explicit RtcEngineParameters(IRtcEngine* engine) : m_parameter(engine) {}

    int setLogFile(const char* filePath);
    int muteLocalAudioStream(bool mute);
    int muteLocalVideoStream(bool mute);
    int muteRemoteVideoStream(uid_t uid, bool mute);
    int muteRemoteAudioStream(uid_t uid, bool mute);
    int muteAllRemoteAudioStreams(bool mute);
    int muteAllRemoteVideoStreams(bool mute);
    int enableLoopbackRecording(bool enabled, const char* deviceName = nullptr);
    int startAudioMixing(const char* filePath, bool loopback, bool replace, int cycle);
    int stopAudioMixing();
    int startAudioRecording(const char* filePath, int quality);
    int stopAudioRecording();

private:
    AParameter m_parameter;
};

class IAudioDeviceCollection {
public:
    virtual int getCount() = 0;
    virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH],
                          char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IAudioDeviceCollection() {}
};

class IAudioDeviceManager {
public:
    virtual IAudioDeviceCollection* enumeratePlaybackDevices() = 0;
    virtual IAudioDeviceCollection* enumerateRecordingDevices() = 0;
    virtual int setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int getPlaybackDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int getRecordingDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int startPlaybackDeviceTest(const char* testAudioFilePath) = 0;
    virtual int stopPlaybackDeviceTest() = 0;
    virtual int startRecordingDeviceTest(int indicationInterval) = 0;
    virtual int stopRecordingDeviceTest() = 0;
    virtual int setPlaybackDeviceMute(bool mute) = 0;
    virtual int setRecordingDeviceMute(bool mute) = 0;
    virtual int setPlaybackDeviceVolume(int volume) = 0;
    virtual int getPlaybackDeviceVolume(int* volume) = 0;
    virtual int setRecordingDeviceVolume(int volume) = 0;
    virtual int getRecordingDeviceVolume(int* volume) = 0;
    virtual void release() = 0;

protected:
    virtual ~IAudioDeviceManager() {}
};

class IVideoDeviceCollection {
public:
    virtual int getCount() = 0;
    virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH],
                          char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IVideoDeviceCollection() {}
};

class IVideoDeviceManager {
public:
    virtual IVideoDeviceCollection* enumerateVideoDevices() = 0;
    virtual int startDeviceTest(view_t hwnd) = 0;
    virtual int stopDeviceTest() = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int getDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IVideoDeviceManager() {}
};

// Owning holders of the device managers, made over an engine.
template <class T, INTERFACE_ID_TYPE IID>
class AutoDeviceManager {
public:
    AutoDeviceManager() = default;
    explicit AutoDeviceManager(IRtcEngine* engine) { queryInterface(engine); }
    ~AutoDeviceManager() { reset(); }
    AutoDeviceManager(const AutoDeviceManager&) = delete;
    AutoDeviceManager& operator=(const AutoDeviceManager&) = delete;
    bool queryInterface(IRtcEngine* engine) {
        reset();
        void* manager = nullptr;
        if (engine != nullptr && engine->queryInterface(IID, &manager) == 0) {
            m_manager = static_cast<T*>(manager);
        }
        return m_manager != nullptr;
    }
    void reset() {
        if (m_manager != nullptr) {
            m_manager->release();
            m_manager = nullptr;
        }
    }
    T* operator->() const { return m_manager; }
    T* get() const { return m_manager; }
    explicit operator bool() const { return m_manager != nullptr; }

private:
    T* m_manager = nullptr;
};

typedef AutoDeviceManager<IAudioDeviceManager, AGORA_IID_AUDIO_DEVICE_MANAGER> AAudioDeviceManager;
typedef AutoDeviceManager<IVideoDeviceManager, AGORA_IID_VIDEO_DEVICE_MANAGER> AVideoDeviceManager;

}  // namespace rtc
}  // namespace agora

// The engine factory. A new engine each call; release() ends it.
agora::rtc::IRtcEngine* createAgoraRtcEngine();
// The SDK's version text; `build` receives a build number.
const char* getAgoraRtcEngineVersion(int* build);
