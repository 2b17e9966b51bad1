// The engine behind IRtcEngine: one room on the rtcnet broker per joined
// channel, the camera or the screen as the own video, remote videos
// rendered into their views, and every event delivered on the engine's
// event thread. Every call takes the engine's lock, so calls from two
// threads are safe.
#pragma once

#include <cjson/cJSON.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CLocalFrameObserver.h"
#include "CMediaParticipant.h"
#include "CMicRecording.h"
#include "CTaskLoop.h"
#include "IAgoraRtcEngine.h"
#include "MachineFacts.h"

namespace KesAgora {

using namespace agora::rtc;

class CEngineEvents;

class CRtcEngine : public IRtcEngine {
public:
    CRtcEngine();

    void release(bool sync) override;
    int initialize(const RtcEngineContext& context) override;
    int queryInterface(INTERFACE_ID_TYPE iid, void** inter) override;
    int setChannelProfile(CHANNEL_PROFILE_TYPE profile) override;
    int setClientRole(CLIENT_ROLE_TYPE role) override;
    int joinChannel(const char* token, const char* channelId, const char* info, uid_t uid) override;
    int leaveChannel() override;
    int enableVideo() override;
    int disableVideo() override;
    int enableAudio() override;
    int disableAudio() override;
    int setVideoProfile(VIDEO_PROFILE_TYPE profile, bool swapWidthAndHeight) override;
    int startPreview() override;
    int stopPreview() override;
    int setupLocalVideo(const VideoCanvas& canvas) override;
    int setupRemoteVideo(const VideoCanvas& canvas) override;
    int enableLocalVideo(bool enabled) override;
    int setRemoteVideoStreamType(uid_t uid, REMOTE_VIDEO_STREAM_TYPE streamType) override;
    int setRemoteDefaultVideoStreamType(REMOTE_VIDEO_STREAM_TYPE streamType) override;
    int enableDualStreamMode(bool enabled) override;
    int enableAudioVolumeIndication(int interval, int smooth) override;
    int startScreenCaptureByScreenRect(const Rectangle& screenRect, const Rectangle& regionRect,
                                       const ScreenCaptureParameters& params) override;
    int startScreenCaptureByWindowId(view_t windowId, const Rectangle& regionRect,
                                     const ScreenCaptureParameters& params) override;
    int stopScreenCapture() override;
    int enableLastmileTest() override;
    int disableLastmileTest() override;
    int setParameters(const char* parameters) override;

    // The parameter interface's entry: one key with its JSON value.
    int ApplyParameter(const std::string& key, const cJSON* value);
    int GetIntParameter(const std::string& key, int& value);

    // Devices, for the device managers.
    MachineFacts::Devices Devices() const;
    int SelectDevice(int kind, const std::string& id);  // 0 camera, 1 microphone, 2 speaker
    std::string SelectedDevice(int kind) const;
    int SetRecordingTest(bool on, int interval);
    int SetPlaybackTest(bool on, const std::string& file);
    int SetDeviceMute(int kind, bool mute);
    int SetDeviceVolume(int kind, int volume);
    int GetDeviceVolume(int kind, int* volume) const;
    int SetCameraTest(view_t view, bool on);

    // The media engine's entry: one observer of the own camera's pictures.
    int RegisterFrameObserver(agora::media::IVideoFrameObserver* observer);
    // The selected microphone's level in the machine facts.
    int MicrophoneLevel() const;

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    ~CRtcEngine() override;

    friend class CEngineEvents;
    friend class CParameterTable;

    // The video paths: remote frames on the media thread, the own frames on
    // the source thread.
    void OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame);
    void OnSourceFrame(const std::string& track, const std::string& frame);
    void OnLocalFrame(const KesRtcNet::DecodedFrame& frame);

    template <typename F>
    void _Emit(F call);
    void _UpdateVideoLocked();
    void _UpdateSubscriptionsLocked();
    void _PublishStateLocked();
    void _FinishRecordingLocked();
    int _StartScreen(int left, int top, int width, int height, const ScreenCaptureParameters& params);
    int _Elapsed() const;

    mutable std::mutex m_lock;
    // Outlives the loop and the participant, whose threads call it.
    std::unique_ptr<CEngineEvents> m_events;
    std::unique_ptr<KesRtcNet::CTaskLoop> m_loop;
    std::unique_ptr<KesRtcNet::CMediaParticipant> m_participant;
    IRtcEngineEventHandler* m_handler = nullptr;
    std::string m_appId;
    bool m_initialized = false;
    std::mutex m_logLock;
    std::string m_logPath;  // under m_logLock

    // Channel.
    bool m_inChannel = false;  // joined (or joining) until left
    std::string m_channel;
    uid_t m_uid = 0;
    uint64_t m_joinStartMs = 0;
    bool m_roomUp = false;
    bool m_everUp = false;
    uint64_t m_lostTimer = 0;
    std::set<uid_t> m_reported;                            // users reported joined
    std::map<uid_t, KesRtcNet::Member> m_members;          // online remote members
    std::set<uid_t> m_firstDecoded, m_firstRendered;       // per join
    std::map<uid_t, unsigned long long> m_renderedFrames;  // per join

    // Local media.
    int m_channelProfile = 0;
    int m_role = CLIENT_ROLE_BROADCASTER;
    bool m_videoEnabled = false;
    bool m_audioEnabled = true;
    int m_width = 640, m_height = 480, m_fps = 15;
    bool m_dualStream = false;
    int m_lowWidth = 320, m_lowHeight = 180, m_lowFps = 15;
    REMOTE_VIDEO_STREAM_TYPE m_defaultStreamType = REMOTE_VIDEO_STREAM_HIGH;
    std::map<uid_t, REMOTE_VIDEO_STREAM_TYPE> m_streamTypes;
    std::set<uid_t> m_mutedRemoteVideo;
    bool m_allRemoteVideoMuted = false;
    bool m_allRemoteAudioMuted = false;
    bool m_localAudioMuted = false;
    bool m_localVideoMuted = false;
    bool m_localVideoEnabled = true;
    bool m_preview = false;
    view_t m_localView = nullptr;
    std::map<uid_t, view_t> m_remoteViews;
    bool m_firstLocalFrame = false;
    bool m_cameraFailed = false;
    view_t m_cameraTestView = nullptr;
    // Screen capture: replaces the camera while on.
    bool m_screen = false;
    KesRtcNet::VideoSourceConfig m_screenConfig;

    // Reports.
    int m_volumeInterval = 0;
    bool m_lastmile = false;
    bool m_recordingTest = false;
    int m_recordingTestInterval = 0;

    // Parameters and devices.
    std::map<std::string, int> m_intParameters;
    std::string m_cameraId, m_microphoneId, m_speakerId;
    bool m_recordingMuted = false, m_playbackMuted = false;
    int m_recordingVolume = 255, m_playbackVolume = 255;
    bool m_playbackTest = false;
    bool m_loopbackRecording = false;
    std::string m_mixingFile;
    CMicRecording m_recording;

    CLocalFrameObserver m_observer;
};

template <typename F>
inline void CRtcEngine::_Emit(F call) {
    m_loop->Post([this, call] {
        IRtcEngineEventHandler* handler;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            handler = m_handler;
        }
        if (handler != nullptr) {
            call(handler);
        }
    });
}

}  // namespace KesAgora
