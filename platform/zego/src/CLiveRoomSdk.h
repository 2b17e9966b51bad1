// The live-room SDK behind the free functions: one per process. A room is a
// CRoom on the broker; the main channel publishes the camera (a paced
// synthetic source), the auxiliary channel the frames that an external
// capture device hands to the SDK's client; played streams are received per
// track and rendered into their views. Callbacks run on the SDK's event
// thread. Every call takes the SDK's lock, so calls from two threads are
// safe.
#pragma once

#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CAuxChannel.h"
#include "CMediaParticipant.h"
#include "CTaskLoop.h"
#include "MachineFacts.h"
#include "ZegoLiveRoom.h"

namespace KesZego {

using namespace ZEGO;

class CLiveRoomEvents;

class CLiveRoomSdk {
public:
    static CLiveRoomSdk& Instance();

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool SetLogDir(const char* dir, const char* name);
    void SetUseTestEnv(bool useTestEnv);
    bool SetConfig(const char* config);
    bool InitSDK(unsigned int appId, const unsigned char* sign, int length);
    bool UnInitSDK();
    bool SetUser(const char* userId, const char* userName);
    bool SetPublisherCallback(LIVEROOM::ILivePublisherCallback* callback);
    bool SetPlayerCallback(LIVEROOM::ILivePlayerCallback* callback);
    bool SetRoomCallback(LIVEROOM::IRoomCallback* callback);
    bool SetDeviceCallback(AV::IZegoDeviceStateCallback* callback);
    bool SetSoundLevelCallback(SOUNDLEVEL::IZegoSoundLevelCallback* callback);
    bool SetSoundLevelMonitor(bool on);

    bool LoginRoom(const char* roomId, int role, const char* roomName);
    bool LogoutRoom();

    bool SetPreviewView(void* view, int channel);
    // The preview's view mode (0 fit, 1 fill, 2 stretch) for its render target.
    void SetPreviewViewMode(int mode, int channel);
    bool SetPreview(bool on, int channel);
    bool SetVideoFormat(int channel, int bitrate, int fps, int captureWidth, int captureHeight,
                        int encodeWidth, int encodeHeight);
    bool StartPublishing(const char* streamId, int channel);
    bool StopPublishing(int channel);
    bool SetExtraInfo(const char* extra, int channel);
    bool MuteVideoPublish(bool mute, int channel);
    bool EnableMic(bool enable);
    bool EnableLoopback(bool enable);
    bool EnableCamera(bool enable, int channel);
    bool EnableMixSystemPlayout(bool enable);
    bool SetAudioDevice(int type, const char* deviceId);
    bool SetVideoDevice(const char* deviceId, int channel);
    void SetDeviceMute(int type, const char* deviceId, bool mute);
    bool GetDefaultDeviceId(int kind, char* deviceId, unsigned int* length);

    bool StartPlaying(const char* streamId, void* view);
    bool UpdatePlayView(void* view, const char* streamId);
    bool StopPlaying(const char* streamId);
    bool SetViewMode(int mode, const char* streamId);

    bool SetCaptureFactory(AVE::VideoCaptureFactory* factory, int channel);

    // From the auxiliary client, on the capture device's thread.
    void OnAuxFrame(KesRtcNet::Picture picture);

private:
    CLiveRoomSdk();
    ~CLiveRoomSdk();

    struct Channel {
        std::string stream;
        std::string extra;
        bool publishing = false;
        bool muted = false;
        void* previewView = nullptr;
        bool preview = false;
        int bitrate = 0, fps = 15;
        int captureWidth = 640, captureHeight = 360;
        int encodeWidth = 640, encodeHeight = 360;
        uint64_t sentFrames = 0, sentBytes = 0;  // since the last quality report
    };
    struct Play {
        void* view = nullptr;
        std::string publisher;  // user name whose track is received, empty: none yet
        bool firstRendered = false;
        uint64_t frames = 0;  // since the last quality report
    };
    struct Stream {
        std::string userId, userName, streamId, extra;
    };

    friend class CAuxChannel;
    friend class CLiveRoomEvents;

    // The video paths: remote frames on the media thread, the own frames on
    // the source thread.
    void OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame);
    void OnSourceFrame(const std::string& track, const std::string& frame);
    void OnLocalFrame(const KesRtcNet::DecodedFrame& frame);

    template <typename F>
    void _Emit(F call);
    void _DeliverInitLocked();
    void _UpdateVideoLocked();
    void _UpdateTracksLocked();
    void _PublishStateLocked();
    void _UpdateSubscriptionsLocked();
    bool _MicrophonePresentLocked() const;
    std::string _UserNameLocked() const;

    mutable std::mutex m_lock;
    std::mutex m_logLock;
    std::string m_logPath;  // under m_logLock

    // Outlives the loop and the participant, whose threads call it.
    std::unique_ptr<CLiveRoomEvents> m_events;
    std::unique_ptr<KesRtcNet::CTaskLoop> m_loop;
    std::unique_ptr<KesRtcNet::CMediaParticipant> m_participant;
    bool m_initialized = false;
    bool m_initPending = false;
    unsigned int m_appId = 0;
    std::string m_password;
    std::string m_userId, m_userName;
    uint32_t m_sourceId = 0;
    bool m_testEnv = false;
    std::set<std::string> m_config;

    LIVEROOM::ILivePublisherCallback* m_publisher = nullptr;
    LIVEROOM::ILivePlayerCallback* m_player = nullptr;
    LIVEROOM::IRoomCallback* m_roomCallback = nullptr;
    AV::IZegoDeviceStateCallback* m_deviceCallback = nullptr;
    SOUNDLEVEL::IZegoSoundLevelCallback* m_levelCallback = nullptr;
    bool m_levelMonitor = false;

    // Room.
    bool m_inRoom = false;  // logged in (or logging in) until logged out
    std::string m_roomId;
    bool m_roomUp = false;
    bool m_everUp = false;
    std::map<std::string, KesRtcNet::Member> m_members;  // by user name, online only

    // Media.
    Channel m_channels[2];
    bool m_cameraEnabled = true;
    bool m_micEnabled = true;
    bool m_loopback = false;
    bool m_mixPlayout = false;
    bool m_firstLocalFrame = false;
    std::map<std::string, Play> m_plays;  // by stream id
    std::string m_cameraId, m_microphoneId, m_speakerId;
    bool m_micMuted = false, m_speakerMuted = false;

    // External capture of the auxiliary channel.
    AVE::VideoCaptureFactory* m_auxFactory = nullptr;
    CAuxChannel m_aux;
};

template <typename F>
inline void CLiveRoomSdk::_Emit(F call) {
    if (!m_loop) {
        return;
    }
    m_loop->Post([this, call] {
        std::unique_lock<std::mutex> guard(m_lock);
        call(guard);
    });
}

}  // namespace KesZego
