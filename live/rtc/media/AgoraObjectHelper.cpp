/*
 * Drives the Agora SDK for one lesson through two handles: the wrapper CAgoraEngine for most
 * operations and the raw IRtcEngine for profile, preview and canvases. InitEngine fetches both and
 * then opens the three device managers on the raw engine, so it has to come before joining,
 * sharing or device selection. UninitEngine undoes this in the opposite order. Between the two,
 * the operations test _Usable() first and return a harmless failure value when the engine is
 * missing; SetNotifyWnd is the exception and goes straight to the wrapper.
 */
#include "AgoraObjectHelper.h"

#include "CAgoraEngine.h"
#include "CConfigIni.h"
#include "EnvConfig.h"
#include "KesWideText.h"

// Closes the device managers but does not release the SDK engine; that is done by UninitEngine,
// which the owner calls beforehand.
AgoraObjectHelper::~AgoraObjectHelper() {
    m_playout.Close();
    m_camera.Close();
    m_audInput.Close();
}

void AgoraObjectHelper::InitEngine() {
    std::wstring appId = KesWin32::Utf8ToWide(g_EnvConfig.strRtcAppId);
    // Cleared first so that an instance that went through UninitEngine can be started again.
    m_released = false;
    m_engine = CAgoraEngine::GetInstance(appId.c_str());
    m_rtcEngine = CAgoraEngine::GetRtcEngine();
    // With no SDK engine the device managers stay uncreated, and the null m_rtcEngine keeps
    // _Usable() false for later calls.
    if (m_rtcEngine == nullptr) {
        return;
    }
    m_engine->SetLogFile(nullptr);
    m_rtcEngine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING);
    m_rtcEngine->setVideoProfile(23, false);
    m_engine->EnableVideo(true);
    m_engine->SetClientRole(agora::rtc::CLIENT_ROLE_BROADCASTER);
    // The managers take the raw engine pointer, so they can be created only once it is known to be
    // non-null.
    m_audInput.Create(m_rtcEngine);
    m_camera.Create(m_rtcEngine);
    m_playout.Create(m_rtcEngine);
}

void AgoraObjectHelper::UninitEngine() {
    if (!_Usable()) {
        return;
    }
    // The managers hold interfaces of the SDK engine: they go first.
    m_playout.Close();
    m_camera.Close();
    m_audInput.Close();
    CAgoraEngine::ReleaseEngine();
    // m_engine keeps its old value here; the null raw pointer and m_released are what block
    // further use of it.
    m_rtcEngine = nullptr;
    m_released = true;
}

int32_t AgoraObjectHelper::JoinChannel(const std::wstring& channel, uint32_t uid, const std::string& token) {
    if (!_Usable()) {
        return -1;
    }
    // The preview starts before the join, so the local picture does not wait for the channel.
    m_rtcEngine->startPreview();
    return m_engine->JoinChannel(channel.c_str(), uid, token.c_str());
}

void AgoraObjectHelper::ConfigVideoStream(int32_t /*uid*/) {
    if (!_Usable()) {
        return;
    }
    // Remote users arrive in the low stream unless SetRemoteVideoStreamType asks for the high one
    // for a particular uid.
    m_engine->SetRemoteDefaultVideoStreamType(agora::rtc::REMOTE_VIDEO_STREAM_LOW);
    m_engine->EnableDualStreamMode(true);
    m_engine->SetLowStreamParameters(10);
    m_engine->EnableAudioVolumeIndication(500, 3);
    m_rtcEngine->setVideoProfile(23, false);
}

int32_t AgoraObjectHelper::PlayAudioFile(const std::wstring& filePath, bool loopback, bool replace,
                                         int32_t cycle) {
    if (!_Usable()) {
        return 0;
    }
    // 1 means started and 0 not started, the reverse of MuteLocalVideo, where 0 is the success
    // value.
    return m_engine->StartAudioMixing(filePath.c_str(), loopback, replace, cycle) ? 1 : 0;
}

bool AgoraObjectHelper::EnableLocalAudio(bool enable) {
    // The microphone keeps capturing; only its sending stops.
    return _Usable() && m_engine->MuteLocalAudio(!enable);
}

bool AgoraObjectHelper::EnableLocalVideo(bool enable) {
    if (!_Usable()) {
        return false;
    }
    // Sending and capture are switched together: enable = false mutes the stream and then turns
    // the local video off. Only the second call's result is returned.
    m_engine->MuteLocalVideo(!enable);
    return m_engine->EnableLocalVideo(enable);
}

void AgoraObjectHelper::EnableRemoteVideo(uint32_t uid, bool enable) {
    if (_Usable()) {
        m_engine->MuteRemoteVideo(uid, !enable);
    }
}

int32_t AgoraObjectHelper::EnableLoopbackRecording(bool enable) {
    return _Usable() ? m_engine->EnableLoopbackRecording(enable, nullptr) : 0;
}

// Returns 0 on success and -1 when the engine is unusable or refuses; && binds tighter than ?:, so
// both conditions decide the result.
int32_t AgoraObjectHelper::MuteLocalVideo(bool mute) {
    // The flag passes through (the one caller, the reset, sends false).
    return _Usable() && m_engine->MuteLocalVideo(mute) ? 0 : -1;
}

int32_t AgoraObjectHelper::IsScreenSharing() {
    return _Usable() && m_engine->IsScreenCapturing() ? 1 : 0;
}

bool AgoraObjectHelper::StopScreenShare() {
    if (!_Usable()) {
        return false;
    }
    // The fourth argument is the enable flag, as in StartScreenShare; with false the window,
    // region and sizes are left empty.
    bool stopped = m_engine->EnableScreenCapture(nullptr, 0, nullptr, false, false, 0, 0, 0);
    // Sets the same profile as InitEngine again, because the share was started with its own size
    // and bitrate.
    m_rtcEngine->setVideoProfile(23, false);
    return stopped;
}

int32_t AgoraObjectHelper::StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                                            bool byScreenRegion, int32_t bitrate, int32_t width,
                                            int32_t height) {
    if (!_Usable()) {
        return 0;
    }
    return m_engine->EnableScreenCapture(window, frameRate, region, enable, byScreenRegion, bitrate, width,
                                         height)
               ? 1
               : 0;
}

void AgoraObjectHelper::SetNotifyWnd(HWND window) {
    CAgoraEngine::GetInstance()->SetNotifyWnd(window);
}

bool AgoraObjectHelper::LeaveChannel() {
    return _Usable() && m_engine->LeaveChannel();
}

void AgoraObjectHelper::ApplyDeviceConfig(std::shared_ptr<CConfigIni>& config) {
    if (!_Usable() || !config) {
        return;
    }
    int renderType = config->GetVideoRenderType();
    // A missing or negative setting falls back to 8: a stored 0 gives 8, a stored 3 stays 3.
    m_engine->SetRenderType(renderType <= 0 ? 8 : renderType);
    m_camera.SetCurDevice(KesWin32::Utf8ToWide(config->GetCameraId()).c_str());
    m_audInput.SetCurDevice(KesWin32::Utf8ToWide(config->GetMicrophoneId()).c_str());
    m_playout.SetCurDevice(KesWin32::Utf8ToWide(config->GetSpeakerId()).c_str());
    // Both mutes are lifted after the devices are selected, so they apply to the configured
    // microphone and speaker.
    m_audInput.SetRecordingMute(false);
    m_playout.SetPlaybackMute(false);
}

void AgoraObjectHelper::SetupLocalVideo(uint32_t uid, HWND view) {
    if (_Usable()) {
        m_rtcEngine->setupLocalVideo(agora::rtc::VideoCanvas(view, agora::rtc::RENDER_MODE_FIT, uid));
    }
}

void AgoraObjectHelper::SetupRemoteVideo(uint32_t uid, HWND view) {
    if (_Usable()) {
        m_rtcEngine->setupRemoteVideo(agora::rtc::VideoCanvas(view, agora::rtc::RENDER_MODE_FIT, uid));
    }
}

void AgoraObjectHelper::SetRemoteVideoStreamType(uint32_t uid, bool big) {
    if (_Usable()) {
        m_engine->SetRemoteVideoStream(
            uid, big ? agora::rtc::REMOTE_VIDEO_STREAM_HIGH : agora::rtc::REMOTE_VIDEO_STREAM_LOW);
    }
}
