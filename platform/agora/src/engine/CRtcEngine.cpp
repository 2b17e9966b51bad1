#include "CRtcEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
constexpr int kToneRate = 32000;
constexpr uint64_t kMaxRecordingMs = 120000;

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A 16-bit PCM WAV header for `dataBytes` of samples.
std::string WaveHeader(int rate, int channels, uint32_t dataBytes) {
    std::string header = "RIFF";
    PutLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);
    PutLe(header, channels, 2);
    PutLe(header, rate, 4);
    PutLe(header, rate * channels * 2, 4);
    PutLe(header, channels * 2, 2);
    PutLe(header, 16, 2);
    header += "data";
    PutLe(header, dataBytes, 4);
    return header;
}

uint32_t GetLe(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The samples of a 16-bit PCM WAV file (rate, channels, data); false for
// anything else.
bool ReadPcmWave(const std::string& path, int& rate, int& channels, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    if (!in || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    bool format = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = GetLe(bytes, at + 4, 4);
        size_t body = at + 8;
        size_t available = std::min<size_t>(size, bytes.size() - body);
        if (bytes.compare(at, 4, "fmt ") == 0 && available >= 16) {
            if (GetLe(bytes, body, 2) != 1 || GetLe(bytes, body + 14, 2) != 16) {
                return false;
            }
            channels = static_cast<int>(GetLe(bytes, body + 2, 2));
            rate = static_cast<int>(GetLe(bytes, body + 4, 4));
            format = channels >= 1 && channels <= 2 && rate >= 8000 && rate <= 48000;
            if (!format) {
                return false;
            }
        } else if (bytes.compare(at, 4, "data") == 0 && format) {
            data = bytes.substr(body, available & ~static_cast<size_t>(2 * channels - 1));
            return !data.empty();
        }
        at = body + available + (available & 1);
    }
    return false;
}

// A quiet 440 Hz tone: what a microphone in a silent room hears.
std::string QuietTone(size_t samples) {
    std::string data;
    data.reserve(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        int value =
            static_cast<int>(400.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kToneRate));
        PutLe(data, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    }
    return data;
}
constexpr const char* kBig = "big";
constexpr const char* kSmall = "small";

bool ParseUid(const std::string& account, uid_t& uid) {
    if (account.empty() || account.size() > 10 || account.find_first_not_of("0123456789") != std::string::npos) {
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

// The round trip of a TCP handshake with the broker, in ms; -1 when none.
int BrokerRoundTrip() {
    std::string host;
    int port = 0;
    if (!KesRtcNet::ReadBrokerAddress(host, port)) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    int result = -1;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) {
        auto start = std::chrono::steady_clock::now();
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            result = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    close(fd);
    return result;
}

// Quality from a round trip: 1 excellent ... 6 down.
int QualityOf(int roundTripMs) {
    if (roundTripMs < 0) {
        return 6;
    }
    if (roundTripMs < 50) {
        return 1;
    }
    if (roundTripMs < 100) {
        return 2;
    }
    if (roundTripMs < 200) {
        return 3;
    }
    return roundTripMs < 400 ? 4 : 5;
}

}  // namespace

CRtcEngine::CRtcEngine() {
    m_loop = std::make_unique<KesRtcNet::CTaskLoop>();
    m_receiver = std::make_unique<KesRtcNet::CVideoReceiver>(
        [this](const std::string& stream, const KesRtcNet::SDecodedFrame& frame) { _OnRemoteFrame(stream, frame); });
    m_sender = std::make_unique<KesRtcNet::CVideoSender>(
        [this](const std::string& track, const std::string& frame) { _Send(track, frame); },
        [this](const KesRtcNet::SDecodedFrame& frame) { _OnLocalFrame(frame); });
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    m_knownDevices = devices;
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
        ++m_tickGeneration;
    }
    // The SDK's threads end here and are joined.
    m_sender.reset();
    m_receiver->Stop();
    m_loop->Stop();
    m_receiver.reset();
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
        _ScheduleTicks();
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
    std::shared_ptr<KesRtcNet::CRoom> room;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialized) {
            return -ERR_NOT_INITIALIZED;
        }
        if (channelId == nullptr || channelId[0] == '\0') {
            return -ERR_INVALID_ARGUMENT;
        }
        if (m_room) {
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
        m_subscribed.clear();
        m_firstDecoded.clear();
        m_firstRendered.clear();
        m_renderedFrames.clear();
        m_levels.clear();
        std::string password = token != nullptr && token[0] != '\0' ? token : m_appId;
        room = std::make_shared<KesRtcNet::CRoom>(
            KesRtcNet::SAccount{KesRtcNet::kServiceAgoraRtc, m_appId, account}, password, m_channel, this);
        m_room = room;
        _PublishStateLocked();
        // No broker at all: the connection is reported lost after the
        // usual time, as when the network is away.
        m_lostTimer = m_loop->PostAt(KesClock::NowMs() + kLostAfterMs, [this] {
            bool lost;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                lost = m_room && !m_roomUp;
                m_lostTimer = 0;
            }
            if (lost) {
                Log("connection lost");
                _Emit([](IRtcEngineEventHandler* handler) { handler->onConnectionLost(); });
            }
        });
    }
    Log("joinChannel: channel of %zu bytes, uid %u", strlen(channelId), uid);
    room->Join(std::to_string(uid));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        _UpdateVideoLocked();
    }
    return 0;
}

int CRtcEngine::leaveChannel() {
    std::shared_ptr<KesRtcNet::CRoom> room;
    std::string rendered;
    uid_t self = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        room = std::move(m_room);
        m_room.reset();
        if (!room) {
            return 0;
        }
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
        for (const auto& [uid, track] : m_subscribed) {
            m_receiver->Drop(std::to_string(uid) + "/" + track);
        }
        m_subscribed.clear();
        m_members.clear();
        _UpdateVideoLocked();
    }
    room->Leave();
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

int CRtcEngine::_StartScreen(int left, int top, int width, int height, const ScreenCaptureParameters& params) {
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

int CRtcEngine::ApplyParameter(const std::string& key, const cJSON* value) {
    auto boolean = [value](bool& out) {
        if (!cJSON_IsBool(value)) {
            return false;
        }
        out = cJSON_IsTrue(value);
        return true;
    };
    auto text = [value](std::string& out) {
        if (!cJSON_IsString(value)) {
            return false;
        }
        out = value->valuestring;
        return true;
    };
    auto member = [value](const char* name) { return cJSON_GetObjectItemCaseSensitive(value, name); };
    std::unique_lock<std::mutex> guard(m_lock);
    bool flag = false;
    std::string path;
    if (key == "rtc.log_file") {
        if (!text(path) || path.empty()) {
            return -ERR_INVALID_ARGUMENT;
        }
        guard.unlock();
        {
            std::lock_guard<std::mutex> logGuard(m_logLock);
            m_logPath = path;
        }
        Log("log file set");
        return std::ifstream(path).good() ? 0 : -ERR_FAILED;
    }
    if (key == "rtc.audio.mute_me" || key == "che.audio.mute_me") {
        if (!boolean(flag)) {
            return -ERR_INVALID_ARGUMENT;
        }
        m_localAudioMuted = flag;
        _PublishStateLocked();
        return 0;
    }
    if (key == "rtc.video.mute_me") {
        if (!boolean(flag)) {
            return -ERR_INVALID_ARGUMENT;
        }
        m_localVideoMuted = flag;
        _PublishStateLocked();
        _UpdateVideoLocked();
        return 0;
    }
    if (key == "che.video.local.send") {
        if (!boolean(flag)) {
            return -ERR_INVALID_ARGUMENT;
        }
        m_localVideoMuted = !flag;
        _PublishStateLocked();
        _UpdateVideoLocked();
        return 0;
    }
    if (key == "rtc.video.mute_peer" || key == "rtc.audio.mute_peer") {
        const cJSON* uid = member("uid");
        const cJSON* mute = member("mute");
        if (!cJSON_IsNumber(uid) || !cJSON_IsBool(mute) || uid->valuedouble < 1 || uid->valuedouble > 4294967295.0) {
            return -ERR_INVALID_ARGUMENT;
        }
        if (key == "rtc.video.mute_peer") {
            uid_t id = static_cast<uid_t>(uid->valuedouble);
            if (cJSON_IsTrue(mute)) {
                m_mutedRemoteVideo.insert(id);
            } else {
                m_mutedRemoteVideo.erase(id);
            }
            _UpdateSubscriptionsLocked();
        }
        return 0;
    }
    if (key == "rtc.video.mute_peers" || key == "rtc.audio.mute_peers") {
        if (!boolean(flag)) {
            return -ERR_INVALID_ARGUMENT;
        }
        (key == "rtc.video.mute_peers" ? m_allRemoteVideoMuted : m_allRemoteAudioMuted) = flag;
        _UpdateSubscriptionsLocked();
        return 0;
    }
    if (key == "che.audio.loopback.recording") {
        if (!boolean(flag)) {
            return -ERR_INVALID_ARGUMENT;
        }
        m_loopbackRecording = flag;
        return 0;
    }
    if (key == "che.audio.loopback.deviceName") {
        return text(path) ? 0 : -ERR_INVALID_ARGUMENT;
    }
    if (key == "che.audio.start_file_as_playout") {
        const cJSON* file = member("filePath");
        if (!cJSON_IsString(file) || !std::filesystem::is_regular_file(file->valuestring)) {
            return -ERR_INVALID_ARGUMENT;  // mixing needs an existing file
        }
        m_mixingFile = file->valuestring;
        return 0;
    }
    if (key == "che.audio.stop_file_as_playout") {
        m_mixingFile.clear();
        return 0;
    }
    if (key == "che.audio.start_recording") {
        const cJSON* file = member("filePath");
        if (!cJSON_IsString(file)) {
            return -ERR_INVALID_ARGUMENT;
        }
        std::filesystem::path target(file->valuestring);
        std::error_code error;
        if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), error)) {
            return -ERR_INVALID_ARGUMENT;
        }
        _FinishRecordingLocked();
        // Held open for as long as the recording runs; the samples and the
        // sizes are written when it stops.
        m_recording.open(target, std::ios::binary | std::ios::trunc);
        if (!m_recording) {
            m_recording.close();
            m_recording.clear();
            return -ERR_FAILED;
        }
        m_recordingFile = target.string();
        m_recordingStartMs = KesClock::NowMs();
        m_recordingSource.clear();
        for (const MachineFacts::Device& device : MachineFacts::ReadDevices().microphones) {
            if (device.id == m_microphoneId) {
                m_recordingSource = device.file;
            }
        }
        std::string header = WaveHeader(kToneRate, 1, 0);
        m_recording.write(header.data(), header.size());
        m_recording.flush();
        return 0;
    }
    if (key == "che.audio.stop_recording") {
        _FinishRecordingLocked();
        return 0;
    }
    if (key == "che.video.lowBitRateStreamParameter") {
        const cJSON* width = member("width");
        const cJSON* height = member("height");
        const cJSON* rate = member("frameRate");
        if (!cJSON_IsNumber(width) || !cJSON_IsNumber(height) || width->valueint <= 0 || height->valueint <= 0 ||
            width->valueint > 4096 || height->valueint > 4096) {
            return -ERR_INVALID_ARGUMENT;
        }
        m_lowWidth = width->valueint;
        m_lowHeight = height->valueint;
        m_lowFps = cJSON_IsNumber(rate) && rate->valueint > 0 ? rate->valueint : 15;
        _UpdateVideoLocked();
        return 0;
    }
    if (key == "che.video.renderer.type" || key == "che.video.videoCaptureType") {
        if (!cJSON_IsNumber(value)) {
            return -ERR_INVALID_ARGUMENT;
        }
        m_intParameters[key] = value->valueint;
        return 0;
    }
    return -ERR_NOT_SUPPORTED;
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
    if (!m_recording.is_open()) {
        return;
    }
    uint64_t elapsed = std::min(KesClock::NowMs() - m_recordingStartMs, kMaxRecordingMs);
    int rate = kToneRate, channels = 1;
    std::string source;
    std::string data;
    if (!m_recordingSource.empty() && !ReadPcmWave(m_recordingSource, rate, channels, source)) {
        Log("microphone file is no 16-bit PCM WAV; a tone is recorded");
        rate = kToneRate;
        channels = 1;
    }
    size_t frameBytes = 2 * static_cast<size_t>(channels);
    size_t wanted = static_cast<size_t>(rate * elapsed / 1000) * frameBytes;
    if (source.empty()) {
        data = QuietTone(wanted / 2);
    } else {
        // The microphone's file, again and again for as long as it ran.
        data.reserve(wanted);
        while (data.size() < wanted) {
            data.append(source, 0, std::min(source.size(), wanted - data.size()));
        }
    }
    m_recording.seekp(0);
    std::string header = WaveHeader(rate, channels, static_cast<uint32_t>(data.size()));
    m_recording.write(header.data(), header.size());
    m_recording.write(data.data(), data.size());
    m_recording.close();
    m_recording.clear();
    m_recordingFile.clear();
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
    if (!m_room) {
        return;
    }
    m_room->SetAttribute("audio", m_localAudioMuted ? "muted" : "");
    m_room->SetAttribute("video", m_localVideoMuted ? "muted" : "");
}

void CRtcEngine::_UpdateVideoLocked() {
    bool inChannel = static_cast<bool>(m_room);
    bool wantCamera = m_videoEnabled && m_localVideoEnabled &&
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
    if (!run) {
        if (m_sender->IsRunning()) {
            m_sender->Stop();
            m_firstLocalFrame = false;
            if (inChannel) {
                _Emit([](IRtcEngineEventHandler* handler) { handler->onVideoStopped(); });
            }
        }
    } else {
        KesRtcNet::SVideoSourceConfig current = m_sender->Config();
        bool same = m_sender->IsRunning() && current.kind == config.kind && current.sourceId == config.sourceId &&
                    current.fps == config.fps && current.left == config.left && current.top == config.top &&
                    current.width == config.width && current.height == config.height &&
                    current.tracks.size() == config.tracks.size() && current.jpeg.size() == config.jpeg.size();
        for (size_t i = 0; same && i < config.tracks.size(); ++i) {
            same = current.tracks[i].track == config.tracks[i].track &&
                   current.tracks[i].width == config.tracks[i].width &&
                   current.tracks[i].height == config.tracks[i].height;
        }
        if (!same) {
            if (!m_sender->IsRunning() && config.kind == KesRtcNet::VIDEO_KIND_CAMERA) {
                _Emit([](IRtcEngineEventHandler* handler) { handler->onCameraReady(); });
            }
            m_sender->Start(config);
        }
    }
    if (m_room) {
        bool published = run && sending;
        const char* extra = KesRtcNet::VideoKindName(config.kind);
        m_room->SetTrack(kBig, extra, published);
        m_room->SetTrack(kSmall, extra, published && !m_screen && m_dualStream);
    }
}

void CRtcEngine::_Send(const std::string& track, const std::string& frame) {
    std::shared_ptr<KesRtcNet::CRoom> room;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_room || m_localVideoMuted || m_role != CLIENT_ROLE_BROADCASTER) {
            return;
        }
        room = m_room;
    }
    room->SendTrackData(track, frame.data(), frame.size());
}

void CRtcEngine::_OnLocalFrame(const KesRtcNet::SDecodedFrame& frame) {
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
    if (!m_room) {
        return;
    }
    std::map<uid_t, std::string> wanted;
    for (const auto& [uid, member] : m_members) {
        if (m_allRemoteVideoMuted || m_mutedRemoteVideo.count(uid) != 0 || member.tracks.count(kBig) == 0) {
            continue;
        }
        auto type = m_streamTypes.find(uid);
        REMOTE_VIDEO_STREAM_TYPE streamType = type != m_streamTypes.end() ? type->second : m_defaultStreamType;
        wanted[uid] = streamType == REMOTE_VIDEO_STREAM_LOW && member.tracks.count(kSmall) != 0 ? kSmall : kBig;
    }
    for (const auto& [uid, track] : m_subscribed) {
        auto found = wanted.find(uid);
        if (found == wanted.end() || found->second != track) {
            m_room->WantTrack(m_members.count(uid) ? m_members[uid].userName
                                                   : KesRtcNet::SAccount{KesRtcNet::kServiceAgoraRtc, m_appId,
                                                                         std::to_string(uid)}
                                                         .UserName(),
                              track, false);
            m_receiver->Drop(std::to_string(uid) + "/" + track);
        }
    }
    for (const auto& [uid, track] : wanted) {
        auto found = m_subscribed.find(uid);
        if (found == m_subscribed.end() || found->second != track) {
            m_room->WantTrack(m_members[uid].userName, track, true);
        }
    }
    m_subscribed = wanted;
}

void CRtcEngine::OnTrackData(const KesRtcNet::SAccount& sender, const std::string& track, const std::string& payload) {
    uid_t uid = 0;
    if (!ParseUid(sender.account, uid)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_subscribed.find(uid);
        if (found == m_subscribed.end() || found->second != track) {
            return;  // a frame still in flight after a switch
        }
    }
    m_receiver->Push(std::to_string(uid) + "/" + track, payload);
}

void CRtcEngine::_OnRemoteFrame(const std::string& stream, const KesRtcNet::SDecodedFrame& frame) {
    size_t slash = stream.find('/');
    uid_t uid = static_cast<uid_t>(std::stoul(stream.substr(0, slash)));
    std::string track = stream.substr(slash + 1);
    view_t view = nullptr;
    bool firstDecoded = false, firstRendered = false;
    int elapsed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_subscribed.find(uid);
        if (found == m_subscribed.end() || found->second != track) {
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

void CRtcEngine::OnRoomJoined(bool) {
    std::vector<uid_t> arrived;
    bool again;
    std::string channel;
    uid_t self;
    int elapsed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_room) {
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

void CRtcEngine::OnRoomRefused(int reasonCode) {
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

void CRtcEngine::OnRoomInterrupted() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_room) {
            return;
        }
        m_roomUp = false;
        if (m_lostTimer == 0) {
            m_lostTimer = m_loop->PostAt(KesClock::NowMs() + kLostAfterMs, [this] {
                bool lost;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    lost = m_room && !m_roomUp;
                    m_lostTimer = 0;
                }
                if (lost) {
                    Log("connection lost");
                    _Emit([](IRtcEngineEventHandler* handler) { handler->onConnectionLost(); });
                }
            });
        }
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
        if (!m_room) {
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
        if (!m_room) {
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
        m_levels.erase(uid);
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

void CRtcEngine::OnAudioLevel(const KesRtcNet::SAccount& sender, const std::string& payload) {
    uid_t uid = 0;
    if (!ParseUid(sender.account, uid) || payload.empty() || payload.size() > 3 ||
        payload.find_first_not_of("0123456789") != std::string::npos) {
        return;
    }
    int level = std::min(255, std::stoi(payload));
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_members.count(uid) != 0) {
        m_levels[uid] = {level, KesClock::NowMs()};
    }
}

// ---- periodic reports ---------------------------------------------------------------

void CRtcEngine::_ScheduleTicks() {
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        generation = m_tickGeneration;
    }
    uint64_t now = KesClock::NowMs();
    m_loop->PostAt(now + kTickMs, [this, generation] { _AudioTick(generation); });
    m_loop->PostAt(now + 10, [this, generation] { _VolumeTick(generation); });
    m_loop->PostAt(now + kQualityMs, [this, generation] { _QualityTick(generation); });
    m_loop->PostAt(now + kQualityMs, [this, generation] { _DeviceTick(generation); });
}

// The facts file is read again every 2 s; a device that appeared or went
// away is reported (state 1 active, 8 unplugged; type 0 playback, 1
// recording for audio, 3 capture for cameras).
void CRtcEngine::_DeviceTick(uint64_t generation) {
    MachineFacts::Devices now = MachineFacts::ReadDevices();
    MachineFacts::Devices before;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_tickGeneration) {
            return;
        }
        before = m_knownDevices;
        m_knownDevices = now;
    }
    auto compare = [this](const std::vector<MachineFacts::Device>& old, const std::vector<MachineFacts::Device>& fresh,
                          int type, bool video) {
        auto contains = [](const std::vector<MachineFacts::Device>& list, const std::string& id) {
            for (const MachineFacts::Device& device : list) {
                if (device.id == id) {
                    return true;
                }
            }
            return false;
        };
        auto report = [this, type, video](const std::string& id, int state) {
            _Emit([id, type, state, video](IRtcEngineEventHandler* handler) {
                if (video) {
                    handler->onVideoDeviceStateChanged(id.c_str(), type, state);
                } else {
                    handler->onAudioDeviceStateChanged(id.c_str(), type, state);
                }
            });
        };
        for (const MachineFacts::Device& device : fresh) {
            if (!contains(old, device.id)) {
                report(device.id, 1);
            }
        }
        for (const MachineFacts::Device& device : old) {
            if (!contains(fresh, device.id)) {
                report(device.id, 8);
            }
        }
    };
    compare(before.cameras, now.cameras, 3, true);
    compare(before.microphones, now.microphones, 1, false);
    compare(before.speakers, now.speakers, 0, false);
    m_loop->PostAt(KesClock::NowMs() + kQualityMs, [this, generation] { _DeviceTick(generation); });
}

void CRtcEngine::_AudioTick(uint64_t generation) {
    int level = MicrophoneLevel();
    std::shared_ptr<KesRtcNet::CRoom> room;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_tickGeneration) {
            return;
        }
        if (m_room && m_roomUp && m_audioEnabled && !m_localAudioMuted && !m_recordingMuted &&
            m_role == CLIENT_ROLE_BROADCASTER) {
            room = m_room;
        }
    }
    if (room) {
        room->SendAudioLevel(std::to_string(level));
    }
    m_loop->PostAt(KesClock::NowMs() + kTickMs, [this, generation] { _AudioTick(generation); });
}

void CRtcEngine::_VolumeTick(uint64_t generation) {
    int level = MicrophoneLevel();
    std::vector<AudioVolumeInfo> speakers;
    int interval;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_tickGeneration) {
            return;
        }
        interval = m_recordingTest ? m_recordingTestInterval : m_volumeInterval;
        bool report = interval > 0 && (m_recordingTest || m_room);
        if (report) {
            uint64_t now = KesClock::NowMs();
            bool localOn = m_audioEnabled && !m_localAudioMuted && !m_recordingMuted;
            if (localOn && (m_recordingTest || m_roomUp)) {
                speakers.push_back({0, static_cast<unsigned int>(level)});
            }
            if (!m_allRemoteAudioMuted) {
                for (const auto& [uid, level] : m_levels) {
                    if (now - level.second <= 2 * kTickMs + 200 && level.first > 0) {
                        speakers.push_back({uid, static_cast<unsigned int>(level.first)});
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
            handler->onAudioVolumeIndication(speakers.data(), static_cast<unsigned int>(speakers.size()), total);
        });
    }
    m_loop->PostAt(KesClock::NowMs() + (interval > 0 ? interval : 50), [this, generation] { _VolumeTick(generation); });
}

void CRtcEngine::_QualityTick(uint64_t generation) {
    bool lastmile, inChannel;
    std::vector<uid_t> uids;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_tickGeneration) {
            return;
        }
        lastmile = m_lastmile;
        inChannel = m_room && m_roomUp;
        for (const auto& [uid, member] : m_members) {
            uids.push_back(uid);
        }
    }
    if (lastmile || inChannel) {
        int quality = QualityOf(BrokerRoundTrip());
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
    m_loop->PostAt(KesClock::NowMs() + kQualityMs, [this, generation] { _QualityTick(generation); });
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
