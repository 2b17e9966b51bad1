/*
 * Keeps the state of a live room client (user, room, two publishing channels, played streams,
 * chosen devices) and drives the media participant from it. Application calls change that state
 * under m_lock and bring the participant in line through the helpers whose names end in Locked,
 * which expect the lock to be held. InitSDK and SetUser have to come before LoginRoom. Publishing
 * and playing can be requested before or after login, since the track and subscription helpers
 * return early outside a room and run again once it is joined. Frame handlers pick what they need
 * under the lock, then render or send without it.
 */
#include "CLiveRoomSdk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "CLiveRoomEvents.h"
#include "CRenderSinks.h"
#include "CVideoRenderTarget.h"
#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

namespace KesZego {

using KesRtcNet::Member;

namespace {

constexpr uint64_t kLevelMs = 200;
constexpr uint64_t kDeviceMs = 2000;

// Grades of the broker's round trip: 0 excellent, 1 good, 2 medium, 3 poor.
KesRtcNet::ParticipantConfig MediaConfig() {
    KesRtcNet::ParticipantConfig config;
    config.levelMs = kLevelMs;
    config.qualityMs = CLiveRoomEvents::kQualityMs;
    config.deviceMs = kDeviceMs;
    config.maxLevel = 100;
    config.grades = KesRtcNet::QualityGrades{{{50, 0}, {150, 1}, {400, 2}}, 3, 3};
    return config;
}

std::string Text(const char* text) {
    // A std::string must not be built from a null pointer, so null is treated as empty text.
    return text != nullptr ? text : "";
}

// A decimal user id gives the source id that pictures carry; any other id
// gives 0.
uint32_t SourceIdOf(const std::string& userId) {
    // At most ten digits get through, so the value fits 64 bits and stoull cannot throw. Example:
    // "4294967295" gives that number, while "4294967296" passes this check but exceeds 32 bits and
    // gives 0 below.
    if (userId.empty() || userId.size() > 10 || userId.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    unsigned long long value = std::stoull(userId);
    return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

const MachineFacts::Device* FindDevice(const std::vector<MachineFacts::Device>& list, const std::string& id) {
    for (const MachineFacts::Device& device : list) {
        if (device.id == id) {
            // Points into the caller's list, so it is valid only while that list lives and is
            // unchanged.
            return &device;
        }
    }
    return nullptr;
}

// The first device marked as default wins, then the first in the list; an empty list gives an
// empty id.
std::string DefaultOf(const std::vector<MachineFacts::Device>& list) {
    for (const MachineFacts::Device& device : list) {
        if (device.isDefault) {
            return device.id;
        }
    }
    return list.empty() ? std::string() : list.front().id;
}

}  // namespace

// ---- the SDK ----------------------------------------------------------------------

CLiveRoomSdk& CLiveRoomSdk::Instance() {
    // The render sinks outlive the SDK, whose threads render into them.
    KesRtcNet::CRenderSinks::Instance();
    static CLiveRoomSdk sdk;
    return sdk;
}

// The events object receives a reference to an SDK still under construction, which works because
// its constructor just stores it.
CLiveRoomSdk::CLiveRoomSdk() : m_events(std::make_unique<CLiveRoomEvents>(*this)), m_aux(*this) {}

CLiveRoomSdk::~CLiveRoomSdk() {
    // Stops the threads while the members their handlers use still exist.
    UnInitSDK();
}

void CLiveRoomSdk::Log(const char* format, ...) {
    // The log has its own lock, so Log can be called with or without m_lock held; it never takes
    // m_lock itself.
    std::lock_guard<std::mutex> guard(m_logLock);
    if (m_logPath.empty()) {
        return;
    }
    // A longer message is cut to 1023 characters by vsnprintf.
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // Several programs can share one log folder: each line names its process.
    std::ofstream out(m_logPath, std::ios::app);
    out << "[" << getpid() << "] " << line << "\n";
}

bool CLiveRoomSdk::SetLogDir(const char* dir, const char* name) {
    if (dir == nullptr || dir[0] == '\0') {
        return false;
    }
    // An error while creating the folder is not examined: whether the log file opens decides the
    // result.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::filesystem::path path =
        std::filesystem::path(dir) / (name != nullptr && name[0] != '\0' ? name : "zegoliveroom.log");
    {
        std::lock_guard<std::mutex> guard(m_logLock);
        m_logPath = path.string();
    }
    // Append mode creates a missing file and keeps the content of an existing one.
    return std::ofstream(path, std::ios::app).good();
}

void CLiveRoomSdk::SetUseTestEnv(bool useTestEnv) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_testEnv = useTestEnv;
}

bool CLiveRoomSdk::SetConfig(const char* config) {
    if (config == nullptr || strchr(config, '=') == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_config.insert(config);
    return true;
}

bool CLiveRoomSdk::InitSDK(unsigned int appId, const unsigned char* sign, int length) {
    if (sign == nullptr || length <= 0) {
        return false;
    }
    std::string password;
    // Two hex digits and the terminator. Each byte of the sign takes exactly two lowercase digits,
    // so 0x0a becomes "0a" and the text is twice as long as the sign.
    char digits[3];
    for (int i = 0; i < length; ++i) {
        snprintf(digits, sizeof(digits), "%02x", sign[i]);
        password += digits;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_appId = appId;
    m_password = password;
    // A repeated call without UnInitSDK keeps the running threads and the chosen devices; it
    // renews the app id and password and reports the result again.
    if (!m_loop) {
        m_loop = std::make_unique<KesRtcNet::CTaskLoop>();
        m_participant =
            std::make_unique<KesRtcNet::CMediaParticipant>(*m_loop, m_events.get(), MediaConfig());
        // Each device starts as the machine's default until the application picks another; an id
        // stays empty if there is no such device.
        MachineFacts::Devices devices = MachineFacts::ReadDevices();
        m_cameraId = DefaultOf(devices.cameras);
        m_microphoneId = DefaultOf(devices.microphones);
        m_speakerId = DefaultOf(devices.speakers);
        m_participant->Start();
    }
    m_initialized = true;
    m_initPending = true;
    _DeliverInitLocked();
    return true;
}

void CLiveRoomSdk::_DeliverInitLocked() {
    // The outcome goes to the room callback; one set later still gets it.
    if (!m_initPending || m_roomCallback == nullptr || !m_loop) {
        return;
    }
    // Cleared before the task is handed over, so that setting the room callback again does not
    // report the same initialization twice.
    m_initPending = false;
    _Emit([](std::unique_lock<std::mutex>& guard) {
        LIVEROOM::IRoomCallback* callback = CLiveRoomSdk::Instance().m_roomCallback;
        guard.unlock();
        if (callback != nullptr) {
            callback->OnInitSDK(0);
        }
    });
}

bool CLiveRoomSdk::UnInitSDK() {
    // These two run first because they lock for themselves and need the participant and the loop,
    // which are moved out below.
    LogoutRoom();
    StopPublishing(AV::PUBLISH_CHN_AUX);
    // The loop and participant are taken out of the members under the lock but stopped without it.
    // Their threads call handlers that take m_lock, so joining them with the lock held could
    // deadlock. Being declared first, the loop is also destroyed last, after the participant that
    // refers to it.
    std::unique_ptr<KesRtcNet::CTaskLoop> loop;
    std::unique_ptr<KesRtcNet::CMediaParticipant> participant;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_initialized = false;
        m_initPending = false;
        // With the pointers cleared, a task that runs from here on finds no callback and skips the
        // call, so the application's objects are not reached through it.
        m_publisher = nullptr;
        m_player = nullptr;
        m_roomCallback = nullptr;
        m_deviceCallback = nullptr;
        m_levelCallback = nullptr;
        m_levelMonitor = false;
        m_plays.clear();
        for (Channel& channel : m_channels) {
            channel = Channel();
        }
        m_cameraEnabled = true;
        m_micEnabled = true;
        m_firstLocalFrame = false;
        loop = std::move(m_loop);
        participant = std::move(m_participant);
    }
    // The SDK's threads end here and are joined; the event thread last, as
    // the device of the auxiliary channel is stopped there.
    if (participant) {
        // Both pointers are null if the SDK was not initialized, so a repeated UnInitSDK passes
        // through.
        participant->Stop();
    }
    if (loop) {
        loop->Stop();
    }
    return true;
}

bool CLiveRoomSdk::SetUser(const char* userId, const char* userName) {
    if (userId == nullptr || userId[0] == '\0') {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_userId = userId;
    m_userName = Text(userName);
    // Becomes the source id of the camera pictures the next time _UpdateVideoLocked starts or
    // updates the source.
    m_sourceId = SourceIdOf(m_userId);
    return true;
}

bool CLiveRoomSdk::SetPublisherCallback(LIVEROOM::ILivePublisherCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_publisher = callback;
    return true;
}

bool CLiveRoomSdk::SetPlayerCallback(LIVEROOM::ILivePlayerCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_player = callback;
    return true;
}

bool CLiveRoomSdk::SetRoomCallback(LIVEROOM::IRoomCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_roomCallback = callback;
    // Covers an application that calls InitSDK before it sets this callback: the held-back result
    // is delivered now.
    _DeliverInitLocked();
    return true;
}

bool CLiveRoomSdk::SetDeviceCallback(AV::IZegoDeviceStateCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_deviceCallback = callback;
    return true;
}

bool CLiveRoomSdk::SetSoundLevelCallback(SOUNDLEVEL::IZegoSoundLevelCallback* callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_levelCallback = callback;
    return true;
}

bool CLiveRoomSdk::SetSoundLevelMonitor(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialized) {
        return false;
    }
    m_levelMonitor = on;
    return true;
}

std::string CLiveRoomSdk::_UserNameLocked() const {
    return KesRtcNet::Account{KesRtcNet::kServiceZego, std::to_string(m_appId), m_userId}.UserName();
}

// ---- room -----------------------------------------------------------------------

bool CLiveRoomSdk::LoginRoom(const char* roomId, int role, const char* roomName) {
    (void)role;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A login needs an initialized SDK, a user and a room id, and is refused while in a room,
        // so switching rooms takes a LogoutRoom first.
        if (!m_initialized || m_userId.empty() || roomId == nullptr || roomId[0] == '\0' || m_inRoom) {
            return false;
        }
        std::string host;
        int port = 0;
        if (!KesRtcNet::ReadBrokerAddress(host, port)) {
            return false;
        }
        m_roomId = roomId;
        m_roomUp = false;
        // Makes the next OnJoined count as a first login, which is answered by OnLoginRoom rather
        // than OnReconnect.
        m_everUp = false;
        m_members.clear();
        if (!m_participant->Open(
                KesRtcNet::Account{KesRtcNet::kServiceZego, std::to_string(m_appId), m_userId}, m_password,
                m_roomId)) {
            return false;  // the last room is still being left
        }
        // Has to precede the two helpers below, which return at once while this is false and would
        // leave the mute state and tracks unset.
        m_inRoom = true;
        name = m_userName.empty() ? m_userId : m_userName;
        _PublishStateLocked();
        _UpdateTracksLocked();
    }
    Log("LoginRoom: room of %zu bytes, room name of %zu bytes", strlen(roomId),
        strlen(Text(roomName).c_str()));
    // Called without m_lock, which the participant's event handlers take. Success means just that
    // the login is under way; its outcome follows through OnJoined or OnRefused.
    if (!m_participant->Enter(name)) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Cleared before leaving, so that room events still arriving for the failed login are
            // ignored.
            m_inRoom = false;
        }
        m_participant->Leave();
        return false;
    }
    return true;
}

bool CLiveRoomSdk::LogoutRoom() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inRoom) {
            return true;
        }
        // From here the room handlers return early, so members leaving during the logout cause no
        // stream reports.
        m_inRoom = false;
        m_roomUp = false;
        // The plays themselves stay: after another login they find a publisher again without a new
        // StartPlaying. Until then, the empty publisher makes OnRemoteFrame drop their frames.
        for (auto& [stream, play] : m_plays) {
            play.publisher.clear();
        }
        m_members.clear();
    }
    // Done after the lock is released, as handlers on the participant's threads may be waiting for
    // it.
    m_participant->Leave();
    Log("LogoutRoom");
    return true;
}

// ---- local media -------------------------------------------------------------------

void CLiveRoomSdk::_PublishStateLocked() {
    if (!m_inRoom) {
        return;
    }
    // An empty value means working. These are the two attributes OnMemberUpdated compares for the
    // other members.
    m_participant->SetAttribute("audio", m_micEnabled ? "" : "muted");
    // Video counts as muted if the camera is off or the main channel is muted; the auxiliary
    // channel has no part in it.
    m_participant->SetAttribute("video", m_cameraEnabled && !m_channels[0].muted ? "" : "muted");
}

void CLiveRoomSdk::_UpdateTracksLocked() {
    if (!m_inRoom) {
        return;
    }
    for (const Channel& channel : m_channels) {
        // A channel that has not been given a stream id has nothing to announce. One that stopped
        // publishing still has its id and is passed with false, which keeps its track withdrawn.
        if (!channel.stream.empty()) {
            m_participant->SetTrack(channel.stream, channel.extra, channel.publishing);
        }
    }
}

void CLiveRoomSdk::_UpdateVideoLocked() {
    if (!m_participant) {
        return;
    }
    const Channel& main = m_channels[0];
    // The camera runs for a preview, for publishing or for both, and stops when neither needs it
    // or it is disabled.
    bool want = m_cameraEnabled && (main.preview || main.publishing);
    bool run = false;
    KesRtcNet::VideoSourceConfig config;
    if (want) {
        MachineFacts::Devices devices = MachineFacts::ReadDevices();
        const MachineFacts::Device* camera = FindDevice(devices.cameras, m_cameraId);
        // A missing or busy camera leaves run false, so a source that is already running is
        // stopped below as well.
        if (camera == nullptr || camera->busy) {
            Log("camera %s cannot start", m_cameraId.c_str());
        } else {
            config.kind = KesRtcNet::VIDEO_KIND_CAMERA;
            config.sourceId = m_sourceId;
            config.person = camera->person;
            config.fps = main.fps > 0 ? main.fps : 15;
            // For a preview alone the track name is empty, and OnSourceFrame drops frames with an
            // empty name, so nothing is sent.
            config.tracks.push_back(
                {main.publishing ? main.stream : std::string(), main.encodeWidth, main.encodeHeight});
            run = true;
        }
    }
    // Null asks for no source. Once the source has stopped, the next local frame counts as a first
    // one and OnCaptureVideoFirstFrame is reported again.
    if (m_participant->UpdateSource(run ? &config : nullptr) ==
        KesRtcNet::CMediaParticipant::ESourceChange::kStopped) {
        m_firstLocalFrame = false;
    }
}

void CLiveRoomSdk::OnSourceFrame(const std::string& track, const std::string& frame) {
    KesRtcNet::CMediaParticipant* participant;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Channel& main = m_channels[0];
        // The source may still deliver frames made just before a change, so each one is checked
        // against the present state. A frame for the former stream id, or one made while muted, is
        // neither counted nor sent.
        if (!m_inRoom || track.empty() || !main.publishing || main.muted || track != main.stream) {
            return;
        }
        ++main.sentFrames;
        main.sentBytes += frame.size();
        participant = m_participant.get();
    }
    // The participant outlives its source's thread, which calls here.
    participant->SendTrackData(track, frame.data(), frame.size());
}

void CLiveRoomSdk::OnLocalFrame(const KesRtcNet::DecodedFrame& frame) {
    void* view = nullptr;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_channels[0].preview) {
            view = m_channels[0].previewView;
        }
        // Tracked whether or not there is a preview view, so a channel that publishes without a
        // preview reports its first frame too.
        first = !m_firstLocalFrame;
        m_firstLocalFrame = true;
    }
    // Both deliveries happen after the lock is released, so rendering does not hold up application
    // calls.
    if (view != nullptr) {
        KesRtcNet::CRenderSinks::Instance().Render(view, frame);
        KesVideo::CVideoRenderTarget::Deliver(
            view, KesVideo::VideoFrameRef::Rgb24(frame.picture.width, frame.picture.height,
                                                 frame.picture.rgb.data(), frame.picture.rgb.size()));
    }
    if (first) {
        _Emit([](std::unique_lock<std::mutex>& guard) {
            LIVEROOM::ILivePublisherCallback* callback = CLiveRoomSdk::Instance().m_publisher;
            guard.unlock();
            if (callback != nullptr) {
                callback->OnCaptureVideoFirstFrame();
            }
        });
    }
}

bool CLiveRoomSdk::SetPreviewView(void* view, int channel) {
    // Two channels exist: 0 is the main one with the camera, 1 the auxiliary one. The check also
    // protects the array index.
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_channels[channel].previewView = view;
    return true;
}

bool CLiveRoomSdk::SetPreview(bool on, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialized) {
        return false;
    }
    m_channels[channel].preview = on;
    _UpdateVideoLocked();
    return true;
}

bool CLiveRoomSdk::SetVideoFormat(int channel, int bitrate, int fps, int captureWidth, int captureHeight,
                                  int encodeWidth, int encodeHeight) {
    // Zero is accepted and means "leave unchanged"; negative or too large values reject the call
    // before anything is stored.
    if ((channel != 0 && channel != 1) || bitrate < 0 || fps < 0 || fps > 60 || captureWidth < 0 ||
        captureHeight < 0 || encodeWidth < 0 || encodeHeight < 0 || encodeWidth > 4096 ||
        encodeHeight > 4096) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    Channel& target = m_channels[channel];
    if (bitrate > 0) {
        target.bitrate = bitrate;
    }
    if (fps > 0) {
        target.fps = fps;
    }
    if (captureWidth > 0 && captureHeight > 0) {
        target.captureWidth = captureWidth, target.captureHeight = captureHeight;
    }
    // A size changes just as a pair. Example: a width of 640 with a height of 0 is accepted but
    // keeps the former encode size.
    if (encodeWidth > 0 && encodeHeight > 0) {
        target.encodeWidth = encodeWidth, target.encodeHeight = encodeHeight;
    }
    // Passes the new rate and size to a camera that is already running.
    _UpdateVideoLocked();
    return true;
}

bool CLiveRoomSdk::StartPublishing(const char* streamId, int channel) {
    if ((channel != 0 && channel != 1) || streamId == nullptr || streamId[0] == '\0') {
        return false;
    }
    bool startAux = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialized) {
            return false;
        }
        Channel& target = m_channels[channel];
        // When a publishing channel changes its stream, the old track is withdrawn here, while its
        // id is still known; _UpdateTracksLocked sees the new id alone.
        if (target.publishing && target.stream != streamId && m_inRoom) {
            m_participant->SetTrack(target.stream, std::string(), false);
        }
        // Worked out before publishing is set below, so changing the stream of a running auxiliary
        // channel does not start its device twice.
        startAux = channel == 1 && !target.publishing;
        target.stream = streamId;
        target.publishing = true;
        // The next quality report must not mix in what was sent under an earlier stream.
        target.sentBytes = target.sentFrames = 0;
        _UpdateTracksLocked();
        _UpdateVideoLocked();
    }
    if (startAux) {
        m_aux.StartDevice();
    }
    return true;
}

bool CLiveRoomSdk::StopPublishing(int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    bool stopAux = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Channel& target = m_channels[channel];
        // Stopping a channel that is not publishing succeeds without effect, which UnInitSDK
        // relies on when it stops the auxiliary channel unasked.
        if (!target.publishing) {
            return true;
        }
        target.publishing = false;
        if (m_inRoom) {
            m_participant->SetTrack(target.stream, std::string(), false);
        }
        stopAux = channel == 1;
        // The camera goes on if the main channel still has a preview; then just the track name is
        // taken from it.
        _UpdateVideoLocked();
    }
    if (stopAux) {
        m_aux.StopDevice();
    }
    return true;
}

bool CLiveRoomSdk::SetExtraInfo(const char* extra, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_channels[channel].extra = Text(extra);
    // A stream already announced gets its new text at once; otherwise it goes out with the next
    // announcement.
    _UpdateTracksLocked();
    return true;
}

bool CLiveRoomSdk::MuteVideoPublish(bool mute, int channel) {
    if (channel != 0 && channel != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The track stays announced and the camera keeps running: OnSourceFrame holds back the main
    // channel's frames while this is set.
    m_channels[channel].muted = mute;
    _PublishStateLocked();
    return true;
}

bool CLiveRoomSdk::EnableMic(bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Independent of m_micMuted, which SetDeviceMute sets: that one lowers the reported level to 0
    // but does not change the attribute the room sees.
    m_micEnabled = enable;
    _PublishStateLocked();
    return true;
}

bool CLiveRoomSdk::EnableLoopback(bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_loopback = enable;
    return true;
}

bool CLiveRoomSdk::EnableCamera(bool enable, int channel) {
    if (channel != 0) {
        return channel == 1;  // the auxiliary channel has no camera
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_cameraEnabled = enable;
    _PublishStateLocked();
    // Disabling stops the source but leaves preview and publishing as requested, so enabling the
    // camera again resumes both.
    _UpdateVideoLocked();
    return true;
}

bool CLiveRoomSdk::EnableMixSystemPlayout(bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mixPlayout = enable;
    return true;
}

bool CLiveRoomSdk::SetAudioDevice(int type, const char* deviceId) {
    if ((type != AV::AudioDevice_Input && type != AV::AudioDevice_Output) || deviceId == nullptr) {
        return false;
    }
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    // An id that the machine does not list now is refused, and the former choice stays.
    if (FindDevice(type == AV::AudioDevice_Input ? devices.microphones : devices.speakers, deviceId) ==
        nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    (type == AV::AudioDevice_Input ? m_microphoneId : m_speakerId) = deviceId;
    return true;
}

bool CLiveRoomSdk::SetVideoDevice(const char* deviceId, int channel) {
    if (channel != 0 || deviceId == nullptr ||
        FindDevice(MachineFacts::ReadDevices().cameras, deviceId) == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_cameraId = deviceId;
    // A running camera is switched over at once, provided the new one is not busy.
    _UpdateVideoLocked();
    return true;
}

void CLiveRoomSdk::SetDeviceMute(int type, const char* deviceId, bool mute) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string id = Text(deviceId);
    // An empty id stands for the device in use. The id of another device changes nothing, as the
    // mute applies to the chosen one.
    if (type == AV::AudioDevice_Input && (id.empty() || id == m_microphoneId)) {
        m_micMuted = mute;
    } else if (type == AV::AudioDevice_Output && (id.empty() || id == m_speakerId)) {
        m_speakerMuted = mute;
    }
}

bool CLiveRoomSdk::GetDefaultDeviceId(int kind, char* deviceId, unsigned int* length) {
    if (deviceId == nullptr || length == nullptr) {
        return false;
    }
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    const std::vector<MachineFacts::Device>& list =
        kind == 0 ? devices.microphones : (kind == 1 ? devices.speakers : devices.cameras);
    std::string id = DefaultOf(list);
    if (id.empty()) {
        return false;
    }
    // The length goes in as the buffer's size and comes out as the needed size or the id's length.
    // Example: "mic0" with a length of 4 fails and sets 5, counting the terminator; with 8 it is
    // copied and the length becomes 4.
    if (id.size() + 1 > *length) {
        *length = static_cast<unsigned int>(id.size() + 1);
        return false;
    }
    memcpy(deviceId, id.c_str(), id.size() + 1);
    *length = static_cast<unsigned int>(id.size());
    return true;
}

bool CLiveRoomSdk::_MicrophonePresentLocked() const {
    // The machine's list is read on each call, so a microphone that was unplugged counts as absent
    // although its id is still the chosen one.
    return FindDevice(MachineFacts::ReadDevices().microphones, m_microphoneId) != nullptr;
}

// ---- the auxiliary channel -------------------------------------------------------------

bool CLiveRoomSdk::SetCaptureFactory(AVE::VideoCaptureFactory* factory, int channel) {
    if (channel != 1) {
        return false;  // only the auxiliary channel takes an external source here
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Just kept for later: the device is started when channel 1 begins to publish.
    m_auxFactory = factory;
    return true;
}

// ---- playing ------------------------------------------------------------------------

void CLiveRoomSdk::_UpdateSubscriptionsLocked() {
    if (!m_inRoom) {
        return;
    }
    // The whole set is built anew on each call, so a stream that was stopped or lost its publisher
    // drops out without separate bookkeeping.
    std::map<std::string, KesRtcNet::WantedTrack> wanted;
    for (auto& [stream, play] : m_plays) {
        // Cleared first: a stream whose publisher has left must not keep the old name, by which
        // OnLevelTick looks up its level.
        play.publisher.clear();
        for (const auto& [user, member] : m_members) {
            if (member.tracks.count(stream) != 0) {
                play.publisher = user;
                wanted[stream] = {user, stream};
                // One match is enough, since the member records hold a stream id under one member
                // only.
                break;
            }
        }
    }
    m_participant->Want(std::move(wanted));
}

bool CLiveRoomSdk::StartPlaying(const char* streamId, void* view) {
    if (streamId == nullptr || streamId[0] == '\0') {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialized) {
        return false;
    }
    // Creates the entry or reuses it. Starting a stream again replaces its view and has its first
    // frame reported once more. The stream need not exist yet: the member handlers renew the
    // subscriptions when its publisher appears.
    Play& play = m_plays[streamId];
    play.view = view;
    play.firstRendered = false;
    _UpdateSubscriptionsLocked();
    return true;
}

bool CLiveRoomSdk::UpdatePlayView(void* view, const char* streamId) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_plays.find(Text(streamId));
    if (found == m_plays.end()) {
        return false;
    }
    // The subscription and the first-frame mark stay as they are, so moving a stream to another
    // view causes no new report.
    found->second.view = view;
    return true;
}

bool CLiveRoomSdk::StopPlaying(const char* streamId) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_plays.find(Text(streamId));
    if (found == m_plays.end()) {
        return false;
    }
    // Removed before the subscriptions are rebuilt, so the stream is no longer among the wanted
    // ones. Frames still on their way find no entry in OnRemoteFrame.
    m_plays.erase(found);
    _UpdateSubscriptionsLocked();
    return true;
}

bool CLiveRoomSdk::SetViewMode(int mode, const char* streamId) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_plays.find(Text(streamId));
    // The mode is applied to the view the stream has at this moment, so the stream must already be
    // playing.
    if (mode < 0 || mode > 2 || found == m_plays.end()) {
        return false;
    }
    // 0 keeps the whole picture; the others fill the view.
    KesVideo::CVideoRenderTarget::SetScale(
        found->second.view, mode == 0 ? KesVideo::VIDEO_SCALE_FIT : KesVideo::VIDEO_SCALE_CROP);
    return true;
}

void CLiveRoomSdk::OnAuxFrame(KesRtcNet::Picture picture) {
    m_aux.OnFrame(std::move(picture));
}

void CLiveRoomSdk::SetPreviewViewMode(int mode, int channel) {
    std::lock_guard<std::mutex> guard(m_lock);
    KesVideo::CVideoRenderTarget::SetScale(
        m_channels[channel].previewView, mode == 0 ? KesVideo::VIDEO_SCALE_FIT : KesVideo::VIDEO_SCALE_CROP);
}

void CLiveRoomSdk::OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame) {
    void* view = nullptr;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_plays.find(stream);
        // A decoded frame can arrive after StopPlaying or after its publisher left; it is dropped
        // before it is counted or shown.
        if (found == m_plays.end() || found->second.publisher.empty()) {
            return;
        }
        // Counted even without a view, because OnQualityTick derives the frame rate from it.
        ++found->second.frames;
        view = found->second.view;
        // Read and set under one lock, so the first frame is reported once for each StartPlaying.
        first = !found->second.firstRendered;
        found->second.firstRendered = true;
    }
    if (view != nullptr) {
        KesRtcNet::CRenderSinks::Instance().Render(view, frame);
        KesVideo::CVideoRenderTarget::Deliver(
            view, KesVideo::VideoFrameRef::Rgb24(frame.picture.width, frame.picture.height,
                                                 frame.picture.rgb.data(), frame.picture.rgb.size()));
    }
    if (first) {
        _Emit([stream](std::unique_lock<std::mutex>& guard) {
            LIVEROOM::ILivePlayerCallback* callback = CLiveRoomSdk::Instance().m_player;
            guard.unlock();
            if (callback != nullptr) {
                callback->OnRenderRemoteVideoFirstFrame(stream.c_str());
            }
        });
    }
}

}  // namespace KesZego
