#include "CRtcEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "CAudioDeviceManager.h"
#include "CEngineParameter.h"
#include "CMediaEngine.h"
#include "CRenderSinks.h"
#include "CVideoRenderTarget.h"
#include "CVideoDeviceManager.h"
#include "KesClock.h"
#include "Loglane.h"
#include "KesWinUser.h"
#include "RtcNetNames.h"

namespace KesAgora {

using KesRtcNet::SMember;

namespace {

constexpr uint64_t kLostAfterMs = 10000;
constexpr uint64_t kTickMs = 200;
constexpr uint64_t kQualityMs = 2000;
constexpr int kLocalLevel = 120;

constexpr const char* kBig = "big";
constexpr const char* kSmall = "small";

bool ParseUid(const std::string& account, uid_t& uid) {
    if (account.empty() || account.size() > 10 ||
        account.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    unsigned long long value = std::stoull(account);
    if (value == 0 || value > 0xFFFFFFFFull) {
        return false;
    }
    uid = static_cast<uid_t>(value);
    return true;
}

void ProfileSize(int profile, int& width, int& height, int& fps) {
    fps = 15;
    switch (profile) {
        case 20:
            width = 320, height = 240;
            break;
        case 23:
            width = 424, height = 240;
            break;
        case 30:
            width = 640, height = 360;
            break;
        default:
            width = 640, height = 480;
            break;
    }
}

// Quality from the broker's round trip: 1 excellent ... 5 very bad, 6 down.
KesRtcNet::ParticipantConfig MediaConfig() {
    KesRtcNet::ParticipantConfig config;
    config.levelMs = kTickMs;
    config.qualityMs = kQualityMs;
    config.deviceMs = kQualityMs;
    config.maxLevel = 255;
    config.grades = KesRtcNet::QualityGrades{{{50, 1}, {100, 2}, {200, 3}, {400, 4}}, 5, 6};
    return config;
}

}  // namespace

CRtcEngine::CRtcEngine() {
    m_loop = std::make_unique<KesRtcNet::CTaskLoop>();
    m_participant = std::make_unique<KesRtcNet::CMediaParticipant>(
        *m_loop, static_cast<KesRtcNet::IMediaParticipantEvents*>(this), MediaConfig());
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    auto pick = [](const std::vector<MachineFacts::Device>& list) {
        for (const MachineFacts::Device& device : list) {
            if (device.isDefault) {
                return device.id;
            }
        }
        return list.empty() ? std::string() : list.front().id;
    };
    m_cameraId = pick(devices.cameras);
    m_microphoneId = pick(devices.microphones);
    m_speakerId = pick(devices.speakers);
}

CRtcEngine::~CRtcEngine() = default;

template <typename F>
void CRtcEngine::_Emit(F call) {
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

int CRtcEngine::_Elapsed() const {
    return static_cast<int>(KesClock::NowMs() - m_joinStartMs);
}

void CRtcEngine::Log(const char* format, ...) {
    // A lock of its own: the engine logs with its state lock held.
    std::lock_guard<std::mutex> logGuard(m_logLock);
    std::string path = m_logPath;
    if (path.empty()) {
        return;
    }
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::ofstream out(path, std::ios::app);
    out << "[" << KesClock::NowMs() << "] " << line << "\n";
}

void CRtcEngine::release(bool) {
    leaveChannel();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler = nullptr;
    }
    // The SDK's threads end here and are joined.
    m_participant->Stop();
    m_loop->Stop();
    m_participant.reset();
    m_loop.reset();
    delete this;
}

int CRtcEngine::initialize(const RtcEngineContext& context) {
    if (context.appId == nullptr || context.appId[0] == '\0') {
        return -ERR_INVALID_APP_ID;
    }
    bool first;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler = context.eventHandler;
        m_appId = context.appId;
        first = !m_initialized;
        m_initialized = true;
    }
    if (first) {
        m_participant->Start();
        m_participant->Every(10, [this] { return _VolumeTick(); });
    }
    Log("initialize: app id of %zu bytes", strlen(context.appId));
    return 0;
}

int CRtcEngine::queryInterface(INTERFACE_ID_TYPE iid, void** inter) {
    if (inter == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    switch (iid) {
        case AGORA_IID_RTC_ENGINE_PARAMETER:
            *inter = static_cast<IRtcEngineParameter*>(new CEngineParameter(this));
            return 0;
        case AGORA_IID_AUDIO_DEVICE_MANAGER:
            *inter = static_cast<IAudioDeviceManager*>(new CAudioDeviceManager(this));
            return 0;
        case AGORA_IID_VIDEO_DEVICE_MANAGER:
            *inter = static_cast<IVideoDeviceManager*>(new CVideoDeviceManager(this));
            return 0;
        case AGORA_IID_MEDIA_ENGINE:
            *inter = static_cast<agora::media::IMediaEngine*>(new CMediaEngine(this));
            return 0;
        default:
            *inter = nullptr;
            return -ERR_NOT_SUPPORTED;
    }
}

int CRtcEngine::setChannelProfile(CHANNEL_PROFILE_TYPE profile) {
    if (profile != CHANNEL_PROFILE_COMMUNICATION && profile != CHANNEL_PROFILE_LIVE_BROADCASTING) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_channelProfile = profile;
    return 0;
}

int CRtcEngine::setClientRole(CLIENT_ROLE_TYPE role) {
    if (role != CLIENT_ROLE_BROADCASTER && role != CLIENT_ROLE_AUDIENCE) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_role = role;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::joinChannel(const char* token, const char* channelId, const char* info, uid_t uid) {
    (void)info;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialized) {
            return -ERR_NOT_INITIALIZED;
        }
        if (channelId == nullptr || channelId[0] == '\0') {
            return -ERR_INVALID_ARGUMENT;
        }
        if (m_inChannel) {
            return -ERR_JOIN_CHANNEL_REJECTED;
        }
        std::string address;
        int port = 0;
        if (!KesRtcNet::ReadBrokerAddress(address, port)) {
            return -ERR_NOT_READY;
        }
        // Without a uid the SDK picks one and reports it; the network knows
        // such a participant as the application's account 0, which logs in
        // without a token (with the application id).
        std::string account = std::to_string(uid);
        if (uid == 0) {
            std::random_device device;
            uid = (device() & 0x7FFFFFFFu) | 1u;
            token = nullptr;
        }
        m_uid = uid;
        m_channel = channelId;
        m_joinStartMs = KesClock::NowMs();
        m_roomUp = false;
        m_everUp = false;
        m_reported.clear();
        m_members.clear();
        m_firstDecoded.clear();
        m_firstRendered.clear();
        m_renderedFrames.clear();
        std::string password = token != nullptr && token[0] != '\0' ? token : m_appId;
        if (!m_participant->Open(KesRtcNet::SAccount{KesRtcNet::kServiceAgoraRtc, m_appId, account}, password,
                                 m_channel)) {
            return -ERR_JOIN_CHANNEL_REJECTED;  // the last channel is still being left
        }
        m_inChannel = true;
        _PublishStateLocked();
        // No broker at all: the connection is reported lost after the
        // usual time, as when the network is away.
        _ArmLostTimerLocked();
    }
    Log("joinChannel: channel of %zu bytes, uid %u", strlen(channelId), uid);
    m_participant->Enter(std::to_string(uid));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        _UpdateVideoLocked();
    }
    return 0;
}

int CRtcEngine::leaveChannel() {
    std::string rendered;
    uid_t self = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return 0;
        }
        m_inChannel = false;
        self = m_uid;
        for (const auto& [uid, frames] : m_renderedFrames) {
            rendered += " " + std::to_string(uid) + "=" + std::to_string(frames);
        }
        m_renderedFrames.clear();
        if (m_lostTimer != 0) {
            m_loop->Cancel(m_lostTimer);
            m_lostTimer = 0;
        }
        m_roomUp = false;
        m_members.clear();
        _UpdateVideoLocked();
    }
    m_participant->Leave();
    RtcStats stats{};
    stats.duration = static_cast<unsigned int>(_Elapsed() / 1000);
    Log("leaveChannel");
    // The call's statistics, as the SDK reports them on leaving.
    Loglane::InfoLog("agora: uid %u left the channel; frames rendered per remote user:%s", self,
                     rendered.empty() ? " none" : rendered.c_str());
    _Emit([stats](IRtcEngineEventHandler* handler) { handler->onLeaveChannel(stats); });
    return 0;
}

int CRtcEngine::enableVideo() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_videoEnabled = true;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::disableVideo() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_videoEnabled = false;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::enableAudio() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_audioEnabled = true;
    return 0;
}

int CRtcEngine::disableAudio() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_audioEnabled = false;
    return 0;
}

int CRtcEngine::setVideoProfile(VIDEO_PROFILE_TYPE profile, bool swapWidthAndHeight) {
    std::lock_guard<std::mutex> guard(m_lock);
    ProfileSize(profile, m_width, m_height, m_fps);
    if (swapWidthAndHeight) {
        std::swap(m_width, m_height);
    }
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::startPreview() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_preview = true;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::stopPreview() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_preview = false;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::setupLocalVideo(const VideoCanvas& canvas) {
    KesVideo::CVideoRenderTarget::SetScale(canvas.view, canvas.renderMode == RENDER_MODE_FIT
                                                            ? KesVideo::VIDEO_SCALE_FIT
                                                            : KesVideo::VIDEO_SCALE_CROP);
    std::lock_guard<std::mutex> guard(m_lock);
    m_localView = canvas.view;
    return 0;
}

int CRtcEngine::setupRemoteVideo(const VideoCanvas& canvas) {
    if (canvas.uid == 0) {
        return -ERR_INVALID_ARGUMENT;
    }
    KesVideo::CVideoRenderTarget::SetScale(canvas.view, canvas.renderMode == RENDER_MODE_FIT
                                                            ? KesVideo::VIDEO_SCALE_FIT
                                                            : KesVideo::VIDEO_SCALE_CROP);
    std::lock_guard<std::mutex> guard(m_lock);
    if (canvas.view == nullptr) {
        m_remoteViews.erase(canvas.uid);
    } else {
        m_remoteViews[canvas.uid] = canvas.view;
        m_firstRendered.erase(canvas.uid);
    }
    return 0;
}

int CRtcEngine::enableLocalVideo(bool enabled) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_localVideoEnabled = enabled;
    m_cameraFailed = false;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::setRemoteVideoStreamType(uid_t uid, REMOTE_VIDEO_STREAM_TYPE streamType) {
    if (streamType != REMOTE_VIDEO_STREAM_HIGH && streamType != REMOTE_VIDEO_STREAM_LOW) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_streamTypes[uid] = streamType;
    _UpdateSubscriptionsLocked();
    return 0;
}

int CRtcEngine::setRemoteDefaultVideoStreamType(REMOTE_VIDEO_STREAM_TYPE streamType) {
    if (streamType != REMOTE_VIDEO_STREAM_HIGH && streamType != REMOTE_VIDEO_STREAM_LOW) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_defaultStreamType = streamType;
    _UpdateSubscriptionsLocked();
    return 0;
}

int CRtcEngine::enableDualStreamMode(bool enabled) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_dualStream = enabled;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::enableAudioVolumeIndication(int interval, int smooth) {
    if (smooth < 0 || smooth > 10) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_volumeInterval = interval > 0 ? std::max(interval, 10) : 0;
    return 0;
}

int CRtcEngine::_StartScreen(int left, int top, int width, int height,
                             const ScreenCaptureParameters& params) {
    if (width <= 0 || height <= 0) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    KesRtcNet::SVideoSourceConfig config;
    config.kind = KesRtcNet::VIDEO_KIND_SCREEN;
    config.sourceId = m_uid;
    config.fps = params.frameRate > 0 ? params.frameRate : 5;
    config.left = left, config.top = top, config.width = width, config.height = height;
    int targetWidth = params.dimensions.width > 0 ? params.dimensions.width : width;
    int targetHeight = params.dimensions.height > 0 ? params.dimensions.height : height;
    config.tracks.push_back({kBig, targetWidth, targetHeight});
    m_screen = true;
    m_screenConfig = config;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::startScreenCaptureByScreenRect(const Rectangle& screenRect, const Rectangle& regionRect,
                                               const ScreenCaptureParameters& params) {
    int left = screenRect.x, top = screenRect.y, width = screenRect.width, height = screenRect.height;
    if (regionRect.width > 0 && regionRect.height > 0) {
        left += regionRect.x, top += regionRect.y;
        width = std::min(regionRect.width, width - regionRect.x);
        height = std::min(regionRect.height, height - regionRect.y);
    }
    Log("startScreenCaptureByScreenRect(%d,%d,%d,%d)", left, top, width, height);
    return _StartScreen(left, top, width, height, params);
}

int CRtcEngine::startScreenCaptureByWindowId(view_t windowId, const Rectangle& regionRect,
                                             const ScreenCaptureParameters& params) {
    RECT rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // No window: the whole desktop.
    if (windowId != nullptr && !GetWindowRect(static_cast<HWND>(windowId), &rect)) {
        return -ERR_INVALID_ARGUMENT;
    }
    int left = rect.left, top = rect.top, width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (regionRect.width > 0 && regionRect.height > 0) {
        left += regionRect.x, top += regionRect.y;
        width = std::min(regionRect.width, width - regionRect.x);
        height = std::min(regionRect.height, height - regionRect.y);
    }
    Log("startScreenCaptureByWindowId(%d,%d,%d,%d)", left, top, width, height);
    return _StartScreen(left, top, width, height, params);
}

int CRtcEngine::stopScreenCapture() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_screen = false;
    _UpdateVideoLocked();
    return 0;
}

int CRtcEngine::enableLastmileTest() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastmile = true;
    return 0;
}

int CRtcEngine::disableLastmileTest() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastmile = false;
    return 0;
}

int CRtcEngine::setParameters(const char* parameters) {
    if (parameters == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    cJSON* root = cJSON_Parse(parameters);
    if (root == nullptr || !cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return -ERR_INVALID_ARGUMENT;
    }
    int result = 0;
    for (const cJSON* item = root->child; item != nullptr; item = item->next) {
        int rc = ApplyParameter(item->string, item);
        if (rc != 0) {
            result = rc;
        }
    }
    cJSON_Delete(root);
    return result;
}

// The keys that the parameter interface and setParameters take, each with its
// setter; every setter but the log file's runs with the engine's lock held.
int CRtcEngine::ApplyParameter(const std::string& key, const cJSON* value) {
    using Setter = int (*)(CRtcEngine & engine, const std::string& key, const cJSON* value);
    static const std::map<std::string, Setter> kSetters = {
        {"rtc.audio.mute_me", &CRtcEngine::_SetLocalAudioMuted},
        {"che.audio.mute_me", &CRtcEngine::_SetLocalAudioMuted},
        {"rtc.video.mute_me", &CRtcEngine::_SetLocalVideoMuted},
        {"che.video.local.send", &CRtcEngine::_SetLocalVideoMuted},
        {"rtc.video.mute_peer", &CRtcEngine::_SetPeerMuted},
        {"rtc.audio.mute_peer", &CRtcEngine::_SetPeerMuted},
        {"rtc.video.mute_peers", &CRtcEngine::_SetPeersMuted},
        {"rtc.audio.mute_peers", &CRtcEngine::_SetPeersMuted},
        {"che.audio.loopback.recording", &CRtcEngine::_SetLoopbackRecording},
        {"che.audio.loopback.deviceName", &CRtcEngine::_SetLoopbackDevice},
        {"che.audio.start_file_as_playout", &CRtcEngine::_SetMixingFile},
        {"che.audio.stop_file_as_playout", &CRtcEngine::_SetMixingFile},
        {"che.audio.start_recording", &CRtcEngine::_SetRecording},
        {"che.audio.stop_recording", &CRtcEngine::_SetRecording},
        {"che.video.lowBitRateStreamParameter", &CRtcEngine::_SetLowStream},
        {"che.video.renderer.type", &CRtcEngine::_SetIntParameter},
        {"che.video.videoCaptureType", &CRtcEngine::_SetIntParameter},
    };
    if (key == "rtc.log_file") {
        // Its own lock: the engine logs with its state lock held.
        if (!cJSON_IsString(value) || value->valuestring[0] == '\0') {
            return -ERR_INVALID_ARGUMENT;
        }
        std::string path = value->valuestring;
        {
            std::lock_guard<std::mutex> logGuard(m_logLock);
            m_logPath = path;
        }
        Log("log file set");
        return std::ifstream(path).good() ? 0 : -ERR_FAILED;
    }
    auto found = kSetters.find(key);
    if (found == kSetters.end()) {
        return -ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return found->second(*this, key, value);
}

namespace {

bool ReadBool(const cJSON* value, bool& out) {
    if (!cJSON_IsBool(value)) {
        return false;
    }
    out = cJSON_IsTrue(value);
    return true;
}

}  // namespace

int CRtcEngine::_SetLocalAudioMuted(CRtcEngine& engine, const std::string&, const cJSON* value) {
    bool flag = false;
    if (!ReadBool(value, flag)) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine.m_localAudioMuted = flag;
    engine._PublishStateLocked();
    return 0;
}

int CRtcEngine::_SetLocalVideoMuted(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    bool flag = false;
    if (!ReadBool(value, flag)) {
        return -ERR_INVALID_ARGUMENT;
    }
    // "che.video.local.send" says whether to send, the other whether muted.
    engine.m_localVideoMuted = key == "che.video.local.send" ? !flag : flag;
    engine._PublishStateLocked();
    engine._UpdateVideoLocked();
    return 0;
}

int CRtcEngine::_SetPeerMuted(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    const cJSON* uid = cJSON_GetObjectItemCaseSensitive(value, "uid");
    const cJSON* mute = cJSON_GetObjectItemCaseSensitive(value, "mute");
    if (!cJSON_IsNumber(uid) || !cJSON_IsBool(mute) || uid->valuedouble < 1 ||
        uid->valuedouble > 4294967295.0) {
        return -ERR_INVALID_ARGUMENT;
    }
    if (key == "rtc.video.mute_peer") {
        uid_t id = static_cast<uid_t>(uid->valuedouble);
        if (cJSON_IsTrue(mute)) {
            engine.m_mutedRemoteVideo.insert(id);
        } else {
            engine.m_mutedRemoteVideo.erase(id);
        }
        engine._UpdateSubscriptionsLocked();
    }
    return 0;
}

int CRtcEngine::_SetPeersMuted(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    bool flag = false;
    if (!ReadBool(value, flag)) {
        return -ERR_INVALID_ARGUMENT;
    }
    (key == "rtc.video.mute_peers" ? engine.m_allRemoteVideoMuted : engine.m_allRemoteAudioMuted) = flag;
    engine._UpdateSubscriptionsLocked();
    return 0;
}

int CRtcEngine::_SetLoopbackRecording(CRtcEngine& engine, const std::string&, const cJSON* value) {
    return ReadBool(value, engine.m_loopbackRecording) ? 0 : -ERR_INVALID_ARGUMENT;
}

int CRtcEngine::_SetLoopbackDevice(CRtcEngine&, const std::string&, const cJSON* value) {
    return cJSON_IsString(value) ? 0 : -ERR_INVALID_ARGUMENT;
}

int CRtcEngine::_SetMixingFile(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    if (key == "che.audio.stop_file_as_playout") {
        engine.m_mixingFile.clear();
        return 0;
    }
    const cJSON* file = cJSON_GetObjectItemCaseSensitive(value, "filePath");
    if (!cJSON_IsString(file) || !std::filesystem::is_regular_file(file->valuestring)) {
        return -ERR_INVALID_ARGUMENT;  // mixing needs an existing file
    }
    engine.m_mixingFile = file->valuestring;
    return 0;
}

int CRtcEngine::_SetRecording(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    if (key == "che.audio.stop_recording") {
        engine._FinishRecordingLocked();
        return 0;
    }
    const cJSON* file = cJSON_GetObjectItemCaseSensitive(value, "filePath");
    if (!cJSON_IsString(file)) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::filesystem::path target(file->valuestring);
    std::error_code error;
    if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), error)) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine._FinishRecordingLocked();
    std::string source;
    for (const MachineFacts::Device& device : MachineFacts::ReadDevices().microphones) {
        if (device.id == engine.m_microphoneId) {
            source = device.file;
        }
    }
    return engine.m_recording.Start(target, source, KesClock::NowMs()) ? 0 : -ERR_FAILED;
}

int CRtcEngine::_SetLowStream(CRtcEngine& engine, const std::string&, const cJSON* value) {
    const cJSON* width = cJSON_GetObjectItemCaseSensitive(value, "width");
    const cJSON* height = cJSON_GetObjectItemCaseSensitive(value, "height");
    const cJSON* rate = cJSON_GetObjectItemCaseSensitive(value, "frameRate");
    if (!cJSON_IsNumber(width) || !cJSON_IsNumber(height) || width->valueint <= 0 || height->valueint <= 0 ||
        width->valueint > 4096 || height->valueint > 4096) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine.m_lowWidth = width->valueint;
    engine.m_lowHeight = height->valueint;
    engine.m_lowFps = cJSON_IsNumber(rate) && rate->valueint > 0 ? rate->valueint : 15;
    engine._UpdateVideoLocked();
    return 0;
}

int CRtcEngine::_SetIntParameter(CRtcEngine& engine, const std::string& key, const cJSON* value) {
    if (!cJSON_IsNumber(value)) {
        return -ERR_INVALID_ARGUMENT;
    }
    engine.m_intParameters[key] = value->valueint;
    return 0;
}

int CRtcEngine::GetIntParameter(const std::string& key, int& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_intParameters.find(key);
    if (found == m_intParameters.end()) {
        return -ERR_NOT_READY;
    }
    value = found->second;
    return 0;
}

MachineFacts::Devices CRtcEngine::Devices() const {
    return MachineFacts::ReadDevices();
}

int CRtcEngine::SelectDevice(int kind, const std::string& id) {
    MachineFacts::Devices devices = Devices();
    const std::vector<MachineFacts::Device>& list =
        kind == 0 ? devices.cameras : (kind == 1 ? devices.microphones : devices.speakers);
    for (const MachineFacts::Device& device : list) {
        if (device.id == id) {
            std::lock_guard<std::mutex> guard(m_lock);
            (kind == 0 ? m_cameraId : (kind == 1 ? m_microphoneId : m_speakerId)) = id;
            if (kind == 0) {
                m_cameraFailed = false;
                _UpdateVideoLocked();
            }
            return 0;
        }
    }
    return -ERR_INVALID_ARGUMENT;
}

std::string CRtcEngine::SelectedDevice(int kind) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return kind == 0 ? m_cameraId : (kind == 1 ? m_microphoneId : m_speakerId);
}

int CRtcEngine::SetRecordingTest(bool on, int interval) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_recordingTest = on;
    m_recordingTestInterval = on ? std::max(interval, 10) : 0;
    return 0;
}

int CRtcEngine::SetPlaybackTest(bool on, const std::string& file) {
    if (on && !std::filesystem::is_regular_file(file)) {
        return -ERR_INVALID_ARGUMENT;  // the test plays an existing file
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_playbackTest = on;
    return 0;
}

int CRtcEngine::SetDeviceMute(int kind, bool mute) {
    std::lock_guard<std::mutex> guard(m_lock);
    (kind == 1 ? m_recordingMuted : m_playbackMuted) = mute;
    return 0;
}

int CRtcEngine::SetDeviceVolume(int kind, int volume) {
    if (volume < 0 || volume > 255) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    (kind == 1 ? m_recordingVolume : m_playbackVolume) = volume;
    return 0;
}

int CRtcEngine::GetDeviceVolume(int kind, int* volume) const {
    if (volume == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    *volume = kind == 1 ? m_recordingVolume : m_playbackVolume;
    return 0;
}

int CRtcEngine::SetCameraTest(view_t view, bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cameraTestView = on ? view : nullptr;
    m_cameraFailed = false;
    _UpdateVideoLocked();
    return 0;
}

void CRtcEngine::_FinishRecordingLocked() {
    if (m_recording.IsOpen() && !m_recording.Finish(KesClock::NowMs())) {
        Log("microphone file is no 16-bit PCM WAV; a tone is recorded");
    }
}

int CRtcEngine::RegisterFrameObserver(agora::media::IVideoFrameObserver* observer) {
    std::lock_guard<std::mutex> guard(m_observerLock);
    m_frameObserver = observer;
    return 0;
}

int CRtcEngine::MicrophoneLevel() const {
    std::string id;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        id = m_microphoneId;
    }
    for (const MachineFacts::Device& device : MachineFacts::ReadDevices().microphones) {
        if (device.id == id) {
            return device.level;
        }
    }
    return kLocalLevel;
}

void CRtcEngine::_ObserveLocalFrame(const KesRtcNet::SPicture& picture) {
    std::lock_guard<std::mutex> guard(m_observerLock);
    if (m_frameObserver == nullptr || picture.width < 2 || picture.height < 2 ||
        picture.rgb.size() < static_cast<size_t>(picture.width) * picture.height * 3) {
        return;
    }
    // BT.601 limited range, chroma from the top-left pixel of each 2x2 block.
    int width = picture.width, height = picture.height;
    int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    m_i420.resize(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(chromaWidth) * chromaHeight);
    uint8_t* y = m_i420.data();
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(chromaWidth) * chromaHeight;
    for (int row = 0; row < height; ++row) {
        const uint8_t* rgb = picture.rgb.data() + static_cast<size_t>(row) * width * 3;
        for (int column = 0; column < width; ++column, rgb += 3) {
            int r = rgb[0], g = rgb[1], b = rgb[2];
            y[static_cast<size_t>(row) * width + column] =
                static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            if ((row & 1) == 0 && (column & 1) == 0) {
                size_t at = static_cast<size_t>(row / 2) * chromaWidth + column / 2;
                u[at] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                v[at] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            }
        }
    }
    agora::media::IVideoFrameObserver::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.yStride = width;
    frame.uStride = chromaWidth;
    frame.vStride = chromaWidth;
    frame.yBuffer = y;
    frame.uBuffer = u;
    frame.vBuffer = v;
    frame.renderTimeMs = static_cast<int64_t>(KesClock::NowMs());
    m_frameObserver->onCaptureVideoFrame(frame);
}

// ---- local video --------------------------------------------------------------

void CRtcEngine::_PublishStateLocked() {
    if (!m_inChannel) {
        return;
    }
    m_participant->SetAttribute("audio", m_localAudioMuted ? "muted" : "");
    m_participant->SetAttribute("video", m_localVideoMuted ? "muted" : "");
}

void CRtcEngine::_UpdateVideoLocked() {
    bool inChannel = m_inChannel;
    bool wantCamera =
        m_videoEnabled && m_localVideoEnabled &&
        (m_preview || m_cameraTestView != nullptr || (inChannel && m_role == CLIENT_ROLE_BROADCASTER));
    bool sending = inChannel && m_role == CLIENT_ROLE_BROADCASTER && !m_localVideoMuted;
    KesRtcNet::SVideoSourceConfig config;
    bool run = false;
    if (m_screen && m_videoEnabled) {
        config = m_screenConfig;
        config.sourceId = m_uid;
        run = true;
    } else if (wantCamera && !m_cameraFailed) {
        MachineFacts::Device camera;
        bool found = false;
        for (const MachineFacts::Device& device : MachineFacts::ReadDevices().cameras) {
            if (device.id == m_cameraId) {
                camera = device;
                found = true;
            }
        }
        int error = 0;
        if (!found) {
            error = ERR_START_CAMERA;
        } else if (camera.busy) {
            error = ERR_CAMERA_IN_USE;
        } else if (!camera.file.empty()) {
            std::ifstream in(camera.file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            config.jpeg = bytes.str();
            if (!in || KesRtcNet::WrapJpeg(config.jpeg, 0, 0, 0).empty()) {
                error = ERR_START_CAMERA;
            }
            config.kind = KesRtcNet::VIDEO_KIND_FILE;
        }
        if (error != 0) {
            m_cameraFailed = true;
            Log("camera %s could not start (%d)", m_cameraId.c_str(), error);
            _Emit([error](IRtcEngineEventHandler* handler) {
                handler->onError(error, error == ERR_CAMERA_IN_USE ? "camera in use" : "camera failed");
            });
        } else {
            config.sourceId = m_uid;
            config.person = camera.person;
            config.fps = m_fps;
            config.tracks.push_back({kBig, m_width, m_height});
            if (m_dualStream) {
                config.tracks.push_back({kSmall, m_lowWidth, m_lowHeight});
            }
            run = true;
        }
    }
    KesRtcNet::CMediaParticipant::ESourceChange change = m_participant->UpdateSource(run ? &config : nullptr);
    if (change == KesRtcNet::CMediaParticipant::ESourceChange::kStopped) {
        m_firstLocalFrame = false;
        if (inChannel) {
            _Emit([](IRtcEngineEventHandler* handler) { handler->onVideoStopped(); });
        }
    } else if (change == KesRtcNet::CMediaParticipant::ESourceChange::kStarted &&
               config.kind == KesRtcNet::VIDEO_KIND_CAMERA) {
        _Emit([](IRtcEngineEventHandler* handler) { handler->onCameraReady(); });
    }
    if (inChannel) {
        bool published = run && sending;
        const char* extra = KesRtcNet::VideoKindName(config.kind);
        m_participant->SetTrack(kBig, extra, published);
        m_participant->SetTrack(kSmall, extra, published && !m_screen && m_dualStream);
    }
}

void CRtcEngine::OnSourceFrame(const std::string& track, const std::string& frame) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel || m_localVideoMuted || m_role != CLIENT_ROLE_BROADCASTER) {
            return;
        }
    }
    m_participant->SendTrackData(track, frame.data(), frame.size());
}

void CRtcEngine::OnLocalFrame(const KesRtcNet::SDecodedFrame& frame) {
    view_t view;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        view = m_cameraTestView != nullptr ? m_cameraTestView : m_localView;
        if (!m_firstLocalFrame) {
            m_firstLocalFrame = true;
            first = true;
        }
    }
    _ObserveLocalFrame(frame.picture);
    if (view != nullptr) {
        KesRtcNet::CRenderSinks::Instance().Render(view, frame);
        KesVideo::CVideoRenderTarget::Deliver(
            view, KesVideo::VideoFrameRef::Rgb24(frame.picture.width, frame.picture.height,
                                                 frame.picture.rgb.data(), frame.picture.rgb.size()));
    }
    if (first) {
        int width = frame.picture.width, height = frame.picture.height, elapsed = _Elapsed();
        _Emit([width, height, elapsed](IRtcEngineEventHandler* handler) {
            handler->onFirstLocalVideoFrame(width, height, elapsed);
        });
    }
}

// ---- remote video ----------------------------------------------------------------

void CRtcEngine::_UpdateSubscriptionsLocked() {
    if (!m_inChannel) {
        return;
    }
    std::map<std::string, KesRtcNet::WantedTrack> wanted;
    for (const auto& [uid, member] : m_members) {
        if (m_allRemoteVideoMuted || m_mutedRemoteVideo.count(uid) != 0 || member.tracks.count(kBig) == 0) {
            continue;
        }
        auto type = m_streamTypes.find(uid);
        REMOTE_VIDEO_STREAM_TYPE streamType =
            type != m_streamTypes.end() ? type->second : m_defaultStreamType;
        std::string track =
            streamType == REMOTE_VIDEO_STREAM_LOW && member.tracks.count(kSmall) != 0 ? kSmall : kBig;
        wanted[std::to_string(uid) + "/" + track] = {member.userName, track};
    }
    m_participant->Want(std::move(wanted));
}

void CRtcEngine::OnRemoteFrame(const std::string& stream, const KesRtcNet::SDecodedFrame& frame) {
    // The stream key is "uid/track"; the participant reports wanted ones only.
    uid_t uid = static_cast<uid_t>(std::stoul(stream.substr(0, stream.find('/'))));
    view_t view = nullptr;
    bool firstDecoded = false, firstRendered = false;
    int elapsed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return;
        }
        firstDecoded = m_firstDecoded.insert(uid).second;
        auto viewFound = m_remoteViews.find(uid);
        if (viewFound != m_remoteViews.end()) {
            view = viewFound->second;
            firstRendered = m_firstRendered.insert(uid).second;
            ++m_renderedFrames[uid];
        }
        elapsed = _Elapsed();
    }
    if (view != nullptr) {
        KesRtcNet::CRenderSinks::Instance().Render(view, frame);
        KesVideo::CVideoRenderTarget::Deliver(
            view, KesVideo::VideoFrameRef::Rgb24(frame.picture.width, frame.picture.height,
                                                 frame.picture.rgb.data(), frame.picture.rgb.size()));
    }
    int width = frame.picture.width, height = frame.picture.height;
    if (firstDecoded) {
        _Emit([uid, width, height, elapsed](IRtcEngineEventHandler* handler) {
            handler->onFirstRemoteVideoDecoded(uid, width, height, elapsed);
        });
    }
    if (firstRendered) {
        _Emit([uid, width, height, elapsed](IRtcEngineEventHandler* handler) {
            handler->onFirstRemoteVideoFrame(uid, width, height, elapsed);
        });
    }
}

// ---- room events -----------------------------------------------------------------

// No connection for the usual time: the connection is reported lost.
void CRtcEngine::_ArmLostTimerLocked() {
    if (m_lostTimer != 0) {
        return;
    }
    m_lostTimer = m_loop->PostAt(KesClock::NowMs() + kLostAfterMs, [this] {
        bool lost;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            lost = m_inChannel && !m_roomUp;
            m_lostTimer = 0;
        }
        if (lost) {
            Log("connection lost");
            _Emit([](IRtcEngineEventHandler* handler) { handler->onConnectionLost(); });
        }
    });
}

void CRtcEngine::OnJoined(bool) {
    std::vector<uid_t> arrived;
    bool again;
    std::string channel;
    uid_t self;
    int elapsed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return;
        }
        again = m_everUp;
        m_everUp = true;
        m_roomUp = true;
        if (m_lostTimer != 0) {
            m_loop->Cancel(m_lostTimer);
            m_lostTimer = 0;
        }
        for (const auto& [uid, member] : m_members) {
            if (m_reported.insert(uid).second) {
                arrived.push_back(uid);
            }
        }
        channel = m_channel;
        self = m_uid;
        elapsed = _Elapsed();
        _PublishStateLocked();
        _UpdateSubscriptionsLocked();
    }
    Log(again ? "rejoined the channel" : "joined the channel");
    _Emit([again, channel, self, elapsed](IRtcEngineEventHandler* handler) {
        if (again) {
            handler->onRejoinChannelSuccess(channel.c_str(), self, elapsed);
        } else {
            handler->onJoinChannelSuccess(channel.c_str(), self, elapsed);
        }
    });
    for (uid_t uid : arrived) {
        _Emit([uid](IRtcEngineEventHandler* handler) { handler->onUserJoined(uid, 0); });
    }
}

void CRtcEngine::OnRefused(int reasonCode) {
    Log("join refused by the network (%d)", reasonCode);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_lostTimer != 0) {
            m_loop->Cancel(m_lostTimer);
            m_lostTimer = 0;
        }
    }
    _Emit([](IRtcEngineEventHandler* handler) { handler->onError(ERR_INVALID_TOKEN, "invalid token"); });
}

void CRtcEngine::OnInterrupted() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return;
        }
        m_roomUp = false;
        _ArmLostTimerLocked();
    }
    Log("connection interrupted");
    _Emit([](IRtcEngineEventHandler* handler) { handler->onConnectionInterrupted(); });
}

void CRtcEngine::OnMemberJoined(const SMember& member) {
    uid_t uid = 0;
    if (!ParseUid(member.account.account, uid)) {
        return;
    }
    bool report;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return;
        }
        m_members[uid] = member;
        report = m_roomUp && m_reported.insert(uid).second;
        _UpdateSubscriptionsLocked();
    }
    if (report) {
        _Emit([uid](IRtcEngineEventHandler* handler) { handler->onUserJoined(uid, 0); });
    }
}

void CRtcEngine::OnMemberUpdated(const SMember& before, const SMember& now) {
    uid_t uid = 0;
    if (!ParseUid(now.account.account, uid)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return;
        }
        m_members[uid] = now;
        _UpdateSubscriptionsLocked();
    }
    auto attribute = [](const SMember& member, const char* key) {
        auto found = member.attributes.find(key);
        return found != member.attributes.end() && found->second == "muted";
    };
    bool audio = attribute(now, "audio"), video = attribute(now, "video");
    if (audio != attribute(before, "audio")) {
        _Emit([uid, audio](IRtcEngineEventHandler* handler) { handler->onUserMuteAudio(uid, audio); });
    }
    if (video != attribute(before, "video")) {
        _Emit([uid, video](IRtcEngineEventHandler* handler) { handler->onUserMuteVideo(uid, video); });
    }
    bool enabled = now.tracks.count(kBig) != 0;
    if (enabled != (before.tracks.count(kBig) != 0)) {
        _Emit([uid, enabled](IRtcEngineEventHandler* handler) { handler->onUserEnableVideo(uid, enabled); });
    }
}

void CRtcEngine::OnMemberLeft(const SMember& member, bool dropped) {
    uid_t uid = 0;
    if (!ParseUid(member.account.account, uid)) {
        return;
    }
    bool report;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_members.erase(uid);
        m_firstDecoded.erase(uid);
        m_firstRendered.erase(uid);
        report = m_reported.erase(uid) != 0;
        _UpdateSubscriptionsLocked();
    }
    if (report) {
        USER_OFFLINE_REASON_TYPE reason = dropped ? USER_OFFLINE_DROPPED : USER_OFFLINE_QUIT;
        _Emit([uid, reason](IRtcEngineEventHandler* handler) { handler->onUserOffline(uid, reason); });
    }
}

// ---- periodic reports ---------------------------------------------------------------

// Device changes: state 1 active, 8 unplugged; type 0 playback, 1 recording
// for audio, 3 capture for cameras.
void CRtcEngine::OnDevicesChanged(const std::vector<KesRtcNet::DeviceChange>& changes) {
    for (const KesRtcNet::DeviceChange& change : changes) {
        std::string id = change.id;
        int state = change.added ? 1 : 8;
        if (change.kind == KesRtcNet::EDeviceKind::kCamera) {
            _Emit([id, state](IRtcEngineEventHandler* handler) {
                handler->onVideoDeviceStateChanged(id.c_str(), 3, state);
            });
        } else {
            int type = change.kind == KesRtcNet::EDeviceKind::kMicrophone ? 1 : 0;
            _Emit([id, type, state](IRtcEngineEventHandler* handler) {
                handler->onAudioDeviceStateChanged(id.c_str(), type, state);
            });
        }
    }
}

int CRtcEngine::OnLevelTick() {
    int level = MicrophoneLevel();
    std::lock_guard<std::mutex> guard(m_lock);
    bool speaking = m_inChannel && m_audioEnabled && !m_localAudioMuted && !m_recordingMuted &&
                    m_role == CLIENT_ROLE_BROADCASTER;
    return speaking ? level : -1;
}

uint64_t CRtcEngine::_VolumeTick() {
    int level = MicrophoneLevel();
    std::vector<AudioVolumeInfo> speakers;
    int interval;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        interval = m_recordingTest ? m_recordingTestInterval : m_volumeInterval;
        bool report = interval > 0 && (m_recordingTest || m_inChannel);
        if (report) {
            bool localOn = m_audioEnabled && !m_localAudioMuted && !m_recordingMuted;
            if (localOn && (m_recordingTest || m_roomUp)) {
                speakers.push_back({0, static_cast<unsigned int>(level)});
            }
            if (!m_allRemoteAudioMuted) {
                std::map<std::string, int> heard = m_participant->Levels(2 * kTickMs + 200);
                for (const auto& [uid, member] : m_members) {
                    auto found = heard.find(member.userName);
                    if (found != heard.end() && found->second > 0) {
                        speakers.push_back({uid, static_cast<unsigned int>(found->second)});
                    }
                }
            }
        } else {
            interval = 0;
        }
    }
    if (interval > 0) {
        int total = 0;
        for (const AudioVolumeInfo& info : speakers) {
            total = std::max(total, static_cast<int>(info.volume));
        }
        _Emit([speakers, total](IRtcEngineEventHandler* handler) {
            handler->onAudioVolumeIndication(speakers.data(), static_cast<unsigned int>(speakers.size()),
                                             total);
        });
    }
    return interval > 0 ? interval : 50;
}

void CRtcEngine::OnQualityTick() {
    bool lastmile, inChannel;
    std::vector<uid_t> uids;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        lastmile = m_lastmile;
        inChannel = m_inChannel && m_roomUp;
        for (const auto& [uid, member] : m_members) {
            uids.push_back(uid);
        }
    }
    if (!lastmile && !inChannel) {
        return;
    }
    int quality = m_participant->Quality();
    if (lastmile) {
        _Emit([quality](IRtcEngineEventHandler* handler) { handler->onLastmileQuality(quality); });
    }
    if (inChannel) {
        _Emit([quality](IRtcEngineEventHandler* handler) { handler->onNetworkQuality(0, quality, quality); });
        for (uid_t uid : uids) {
            _Emit([uid, quality](IRtcEngineEventHandler* handler) {
                handler->onNetworkQuality(uid, quality, quality);
            });
        }
    }
}

}  // namespace KesAgora

agora::rtc::IRtcEngine* createAgoraRtcEngine() {
    return new KesAgora::CRtcEngine();
}

const char* getAgoraRtcEngineVersion(int* build) {
    if (build != nullptr) {
        *build = 1;
    }
    return "kes-rtcnet 1.0";
}
