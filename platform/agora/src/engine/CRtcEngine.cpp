/*
 * Joins one channel at a time through a media participant, chooses between screen and camera as
 * the own video, and draws incoming frames into the views set by the application. Public calls
 * mostly record a wish in the state under m_lock, and _UpdateVideoLocked or
 * _UpdateSubscriptionsLocked then derives from that whole state what the participant has to send
 * or fetch. Frames come back on other threads through OnSourceFrame, OnLocalFrame and
 * OnRemoteFrame, which copy what they need under the lock and render or send after releasing it.
 * Events go through _Emit to the task loop, so handlers run without the lock. An engine has to be
 * initialized before it can join, and release ends its life.
 */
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
#include "CEngineEvents.h"
#include "CEngineParameter.h"
#include "CMediaEngine.h"
#include "CParameterTable.h"
#include "CRenderSinks.h"
#include "CVideoRenderTarget.h"
#include "CVideoDeviceManager.h"
#include "KesClock.h"
#include "Loglane.h"
#include "KesWinUser.h"
#include "RtcEngineNames.h"
#include "RtcNetNames.h"

namespace KesAgora {

using KesRtcNet::Member;

namespace {

// Milliseconds between quality reports; MediaConfig uses the same interval for device checks.
constexpr uint64_t kQualityMs = 2000;
// Level that MicrophoneLevel returns when the selected microphone is not in the device list.
constexpr int kLocalLevel = 120;

// Translates a profile number into a picture size, at 15 frames per second for each of them.
// Profile 30 gives 640x360; a number without a case of its own gets 640x480 and is not an error.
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
    // Pairs of round-trip limit in milliseconds and grade, in rising order: 150 ms lies between
    // the limits 100 and 200 and so counts as 3. The two last numbers are the grade beyond 400 ms
    // and the one for a connection that is down.
    config.grades = KesRtcNet::QualityGrades{{{50, 1}, {100, 2}, {200, 3}, {400, 4}}, 5, 6};
    return config;
}

}  // namespace

// The order matters: the participant is built with a reference to the loop and a pointer to the
// events object, so both must exist before it. No thread of the participant is started here;
// initialize does that.
CRtcEngine::CRtcEngine() {
    m_events = std::make_unique<CEngineEvents>(*this);
    m_loop = std::make_unique<KesRtcNet::CTaskLoop>();
    m_participant = std::make_unique<KesRtcNet::CMediaParticipant>(*m_loop, m_events.get(), MediaConfig());
    MachineFacts::Devices devices = MachineFacts::ReadDevices();
    // Prefers the device marked as default, then the first in the list. With no device at all the
    // id is empty, and _UpdateVideoLocked reports a camera that it can't find only once one is
    // wanted.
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

// Defined here and not in the header because m_events points to a class that the header only
// declares; unique_ptr needs the full type to delete it. The destructor is private, so owners end
// the engine through release.
CRtcEngine::~CRtcEngine() = default;

// Milliseconds since joinChannel set the start time. It takes no lock itself: OnRemoteFrame calls
// it with m_lock held, and that mutex can't be locked twice by one thread.
int CRtcEngine::_Elapsed() const {
    return static_cast<int>(KesClock::NowMs() - m_joinStartMs);
}

// Appends one line to the log file, opening and closing the file each time. Without a path the
// message is dropped.
void CRtcEngine::Log(const char* format, ...) {
    // A lock of its own: the engine logs with its state lock held.
    std::lock_guard<std::mutex> logGuard(m_logLock);
    std::string path = m_logPath;
    if (path.empty()) {
        return;
    }
    // vsnprintf cuts a longer message to 1023 characters and its terminating zero.
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::ofstream out(path, std::ios::app);
    out << "[" << KesClock::NowMs() << "] " << line << "\n";
}

// Leaves the channel, detaches the handler, stops the threads and deletes the engine, in that
// order. The pointer is invalid once this returns, and so is any use of the engine by objects that
// queryInterface handed out.
void CRtcEngine::release(bool) {
    leaveChannel();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // _Emit reads the handler when a queued task runs, not when it is posted, so tasks that
        // run after this line find null and call nobody.
        m_handler = nullptr;
    }
    // The SDK's threads end here and are joined.
    m_participant->Stop();
    m_loop->Stop();
    // The participant goes before the loop because it was built with a reference to it.
    m_participant.reset();
    m_loop.reset();
    delete this;
}

// May be called again: a later call replaces the handler and the application id, but does not
// start the participant a second time.
int CRtcEngine::initialize(const RtcEngineContext& context) {
    if (context.appId == nullptr || context.appId[0] == '\0') {
        return -ERR_INVALID_APP_ID;
    }
    bool first;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler = context.eventHandler;
        m_appId = context.appId;
        // Read and set under one lock, so of two simultaneous calls just one sees first as true
        // and starts the participant.
        first = !m_initialized;
        m_initialized = true;
    }
    if (first) {
        m_participant->Start();
        // Ten milliseconds is also the shortest interval that enableAudioVolumeIndication accepts,
        // so the tick is fine enough for each permitted setting.
        m_participant->Every(10, [this] { return m_events->VolumeTick(); });
    }
    Log("initialize: app id of %zu bytes", strlen(context.appId));
    return 0;
}

// Creates a new object on each successful call and keeps no pointer to it, so it belongs to the
// caller. An unknown id sets the result to null as well as returning an error.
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

// Takes effect at once, also inside a channel: as audience the tracks are withdrawn, and the
// camera stops unless the preview or a camera test still needs it.
int CRtcEngine::setClientRole(CLIENT_ROLE_TYPE role) {
    if (role != CLIENT_ROLE_BROADCASTER && role != CLIENT_ROLE_AUDIENCE) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_role = role;
    _UpdateVideoLocked();
    return 0;
}

// Checks the state, opens the participant and starts entering the room. A return of 0 means that
// the join has begun; the connection itself is tracked later through the events object.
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
        // One channel at a time: leaveChannel has to come before the next join, even if the
        // connection was never established.
        if (m_inChannel) {
            return -ERR_JOIN_CHANNEL_REJECTED;
        }
        std::string address;
        int port = 0;
        // Only tests that a broker address can be read; the values are not used further here.
        if (!KesRtcNet::ReadBrokerAddress(address, port)) {
            return -ERR_NOT_READY;
        }
        // Without a uid the SDK picks one and reports it; the network knows
        // such a participant as the application's account 0, which logs in
        // without a token (with the application id).
        std::string account = std::to_string(uid);
        if (uid == 0) {
            std::random_device device;
            // The mask keeps the number within 31 bits and the lowest bit rules out 0, which would
            // mean "no uid". A random 0x80000004 becomes 4 and then 5. The account string was made
            // before this and stays "0".
            uid = (device() & 0x7FFFFFFFu) | 1u;
            token = nullptr;
        }
        m_uid = uid;
        m_channel = channelId;
        m_joinStartMs = KesClock::NowMs();
        // Everything counted or reported per join starts anew. Views, stream types and mute
        // settings are left alone, so choices made before joining still hold.
        m_roomUp = false;
        m_everUp = false;
        m_reported.clear();
        m_members.clear();
        m_firstDecoded.clear();
        m_firstRendered.clear();
        m_renderedFrames.clear();
        // A missing or empty token falls back to the application id as password, which is also the
        // path taken for uid 0.
        std::string password = token != nullptr && token[0] != '\0' ? token : m_appId;
        if (!m_participant->Open(KesRtcNet::Account{KesRtcNet::kServiceAgoraRtc, m_appId, account}, password,
                                 m_channel)) {
            return -ERR_JOIN_CHANNEL_REJECTED;  // the last channel is still being left
        }
        // Set only after Open succeeded, so a rejected join can be tried again. It must precede
        // _PublishStateLocked, which does nothing outside a channel.
        m_inChannel = true;
        _PublishStateLocked();
        // No broker at all: the connection is reported lost after the
        // usual time, as when the network is away.
        m_events->ArmLostTimerLocked();
    }
    Log("joinChannel: channel of %zu bytes, uid %u", strlen(channelId), uid);
    // Enters under the uid really in use, which differs from the account when the caller passed 0:
    // the account is then "0" and the name here is the random number.
    m_participant->Enter(std::to_string(uid));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // With m_inChannel set, a broadcaster's camera is now wanted even without a preview, and a
        // source that already runs gets its tracks published.
        _UpdateVideoLocked();
    }
    return 0;
}

// Undoes joinChannel and reports onLeaveChannel. Outside a channel it returns 0 without an event,
// which lets release call it unconditionally.
int CRtcEngine::leaveChannel() {
    std::string rendered;
    uid_t self = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel) {
            return 0;
        }
        // Cleared before _UpdateVideoLocked runs below, so that the camera is no longer wanted for
        // the channel. A preview, a camera test or a screen capture keeps its source running.
        m_inChannel = false;
        self = m_uid;
        for (const auto& [uid, frames] : m_renderedFrames) {
            rendered += " " + std::to_string(uid) + "=" + std::to_string(frames);
        }
        m_renderedFrames.clear();
        // The timer armed by joinChannel would otherwise report a lost connection for a channel
        // that was left on purpose.
        if (m_lostTimer != 0) {
            m_loop->Cancel(m_lostTimer);
            m_lostTimer = 0;
        }
        m_roomUp = false;
        m_members.clear();
        _UpdateVideoLocked();
    }
    // Called with the lock released, since the frame callbacks on the participant's threads take
    // the same lock.
    m_participant->Leave();
    RtcStats stats{};
    // Whole seconds, rounded down: 61999 ms are reported as 61.
    stats.duration = static_cast<unsigned int>(_Elapsed() / 1000);
    Log("leaveChannel");
    // The call's statistics, as the SDK reports them on leaving.
    Loglane::InfoLog("agora: uid %u left the channel; frames rendered per remote user:%s", self,
                     rendered.empty() ? " none" : rendered.c_str());
    _Emit([stats](IRtcEngineEventHandler* handler) { handler->onLeaveChannel(stats); });
    return 0;
}

// Video starts out disabled, and this switch alone opens no camera: a preview, a camera test or a
// joined broadcaster must want it too.
int CRtcEngine::enableVideo() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_videoEnabled = true;
    _UpdateVideoLocked();
    return 0;
}

// Stops a screen capture as well as the camera. The other wishes are kept, so enableVideo brings
// back whichever source was active.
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

// Sets the camera's size and rate; a running source gets them through _UpdateVideoLocked. Profile
// 30 with the swap gives 360x640.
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

// Any render mode other than fit is treated as crop. Only the handle is stored, and OnLocalFrame
// draws into it from the next frame on.
int CRtcEngine::setupLocalVideo(const VideoCanvas& canvas) {
    KesVideo::CVideoRenderTarget::SetScale(canvas.view, canvas.renderMode == RENDER_MODE_FIT
                                                            ? KesVideo::VIDEO_SCALE_FIT
                                                            : KesVideo::VIDEO_SCALE_CROP);
    std::lock_guard<std::mutex> guard(m_lock);
    m_localView = canvas.view;
    return 0;
}

// Binds a remote user to a view, or removes the binding when the view is null. It works before the
// user has joined; uid 0 is refused because it names no remote user.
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
        // Forgets that a frame was already shown, so onFirstRemoteVideoFrame is reported again for
        // the new view.
        m_firstRendered.erase(canvas.uid);
    }
    return 0;
}

int CRtcEngine::enableLocalVideo(bool enabled) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_localVideoEnabled = enabled;
    // Clears an earlier failure, so that calling this again makes a fresh attempt to start the
    // camera.
    m_cameraFailed = false;
    _UpdateVideoLocked();
    return 0;
}

// The choice is kept per uid, also for users who are not in the channel yet, and joining does not
// clear it. It takes precedence over the default type.
int CRtcEngine::setRemoteVideoStreamType(uid_t uid, REMOTE_VIDEO_STREAM_TYPE streamType) {
    if (streamType != REMOTE_VIDEO_STREAM_HIGH && streamType != REMOTE_VIDEO_STREAM_LOW) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_streamTypes[uid] = streamType;
    _UpdateSubscriptionsLocked();
    return 0;
}

// Applies to users without a choice of their own in m_streamTypes, including those already in the
// channel.
int CRtcEngine::setRemoteDefaultVideoStreamType(REMOTE_VIDEO_STREAM_TYPE streamType) {
    if (streamType != REMOTE_VIDEO_STREAM_HIGH && streamType != REMOTE_VIDEO_STREAM_LOW) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_defaultStreamType = streamType;
    _UpdateSubscriptionsLocked();
    return 0;
}

// Adds or removes the small track beside the big one; a screen capture is published without it.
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
    // Zero or less turns the reports off, and small values are raised to 10 ms: 5 becomes 10, 200
    // stays 200.
    m_volumeInterval = interval > 0 ? std::max(interval, 10) : 0;
    return 0;
}

// Common end of both capture calls: stores the area as the wanted screen source and lets
// _UpdateVideoLocked switch to it. The capture runs without a channel too, as long as video is
// enabled.
int CRtcEngine::_StartScreen(int left, int top, int width, int height,
                             const ScreenCaptureParameters& params) {
    if (width <= 0 || height <= 0) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    KesRtcNet::VideoSourceConfig config;
    config.kind = KesRtcNet::VIDEO_KIND_SCREEN;
    config.sourceId = m_uid;
    // Without a frame rate the screen is captured at 5 frames per second, and without target
    // dimensions it is sent at its captured size.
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

// The region is relative to the screen's corner and is cut at its right and lower edges. On a
// 1920x1080 screen at 0,0 a region at 1800,100 of 400x300 becomes 120x300. One starting at x 2000
// gets the width -80, which _StartScreen refuses. A region without a positive size means the whole
// screen.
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

// The window's rectangle is read once and then captured as a fixed area of the screen. The region
// is relative to the window's corner and is cut in the same way as for a screen.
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

// Returns to the camera if it is still wanted; otherwise the source stops.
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

MachineFacts::Devices CRtcEngine::Devices() const {
    return MachineFacts::ReadDevices();
}

// Accepts only an id from the current device list and otherwise leaves the selection as it was.
// The list is read before the lock is taken.
int CRtcEngine::SelectDevice(int kind, const std::string& id) {
    MachineFacts::Devices devices = Devices();
    const std::vector<MachineFacts::Device>& list =
        kind == 0 ? devices.cameras : (kind == 1 ? devices.microphones : devices.speakers);
    for (const MachineFacts::Device& device : list) {
        if (device.id == id) {
            std::lock_guard<std::mutex> guard(m_lock);
            (kind == 0 ? m_cameraId : (kind == 1 ? m_microphoneId : m_speakerId)) = id;
            if (kind == 0) {
                // Choosing a camera, even the same one, permits a new attempt after a failure.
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
    // At least 10 ms while the test is on, and 0 while it is off.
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

// Kind 1 means recording; other kinds fall to playback. SetDeviceVolume and GetDeviceVolume divide
// them in the same way.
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

// Takes no lock here: the setters of the parameter table run with m_lock held, and locking it
// twice on one thread would hang.
int CRtcEngine::setParameters(const char* parameters) {
    return CParameterTable::ApplyText(*this, parameters);
}

int CRtcEngine::ApplyParameter(const std::string& key, const cJSON* value) {
    return CParameterTable::Apply(*this, key, value);
}

int CRtcEngine::GetIntParameter(const std::string& key, int& value) {
    return CParameterTable::GetInt(*this, key, value);
}

int CRtcEngine::GetDeviceVolume(int kind, int* volume) const {
    if (volume == nullptr) {
        return -ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    *volume = kind == 1 ? m_recordingVolume : m_playbackVolume;
    return 0;
}

// Shows the camera in a view of its own, which OnLocalFrame prefers to the local view. This needs
// no channel, but video must be enabled.
int CRtcEngine::SetCameraTest(view_t view, bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cameraTestView = on ? view : nullptr;
    m_cameraFailed = false;
    _UpdateVideoLocked();
    return 0;
}

// Does nothing when no recording is open. Logging with m_lock held works because Log uses only its
// own mutex.
void CRtcEngine::_FinishRecordingLocked() {
    if (m_recording.IsOpen() && !m_recording.Finish(KesClock::NowMs())) {
        Log("microphone file is no 16-bit PCM WAV; a tone is recorded");
    }
}

// The observer receives its pictures from OnLocalFrame, on the source thread.
int CRtcEngine::RegisterFrameObserver(agora::media::IVideoFrameObserver* observer) {
    m_observer.Register(observer);
    return 0;
}

// Copies the id under the lock and reads the machine facts after releasing it, so a slow read does
// not hold up the engine.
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

// ---- local video --------------------------------------------------------------

void CRtcEngine::_PublishStateLocked() {
    // Nothing to publish outside a channel. A mute set earlier is not lost, because joinChannel
    // calls this again once the channel is open.
    if (!m_inChannel) {
        return;
    }
    m_participant->SetAttribute("audio", m_localAudioMuted ? "muted" : "");
    m_participant->SetAttribute("video", m_localVideoMuted ? "muted" : "");
}

// Works out from all the flags which source should run and which tracks are published, then hands
// the result to the participant. Callers change their flag and call this with m_lock held, without
// having to know what ran before. The events follow from the change that the participant reports,
// not from the call.
void CRtcEngine::_UpdateVideoLocked() {
    bool inChannel = m_inChannel;
    bool wantCamera =
        m_videoEnabled && m_localVideoEnabled &&
        (m_preview || m_cameraTestView != nullptr || (inChannel && m_role == CLIENT_ROLE_BROADCASTER));
    // Running the camera and sending it are separate: a muted broadcaster keeps the camera and the
    // local picture, but publishes no track.
    bool sending = inChannel && m_role == CLIENT_ROLE_BROADCASTER && !m_localVideoMuted;
    KesRtcNet::VideoSourceConfig config;
    bool run = false;
    if (m_screen && m_videoEnabled) {
        config = m_screenConfig;
        // The stored configuration may hold an older uid, as the capture can start before
        // joinChannel sets the current one.
        config.sourceId = m_uid;
        run = true;
    } else if (wantCamera && !m_cameraFailed) {
        MachineFacts::Device camera;
        bool found = false;
        // The facts are read anew on each update, so a camera that has disappeared since its
        // selection ends in ERR_START_CAMERA.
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
            // A camera backed by a file sends that JPEG. The trial call to WrapJpeg finds data it
            // can't use now, so that it is reported as a start failure before a source is running.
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
            // Remembered so that later updates neither retry nor repeat the error.
            // enableLocalVideo, SelectDevice for a camera and SetCameraTest clear it for a new
            // attempt.
            m_cameraFailed = true;
            Log("camera %s could not start (%d)", m_cameraId.c_str(), error);
            _Emit([error](IRtcEngineEventHandler* handler) {
                handler->onError(error, error == ERR_CAMERA_IN_USE ? "camera in use" : "camera failed");
            });
        } else {
            config.sourceId = m_uid;
            config.person = camera.person;
            config.fps = m_fps;
            // With the default settings this is 640x480, and dual stream adds a second track of
            // 320x180.
            config.tracks.push_back({kBig, m_width, m_height});
            if (m_dualStream) {
                config.tracks.push_back({kSmall, m_lowWidth, m_lowHeight});
            }
            run = true;
        }
    }
    // Null asks for no source at all, which also covers a camera that has just failed.
    KesRtcNet::CMediaParticipant::ESourceChange change = m_participant->UpdateSource(run ? &config : nullptr);
    if (change == KesRtcNet::CMediaParticipant::ESourceChange::kStopped) {
        // The next source to start reports its first local frame again.
        m_firstLocalFrame = false;
        if (inChannel) {
            _Emit([](IRtcEngineEventHandler* handler) { handler->onVideoStopped(); });
        }
    } else if (change == KesRtcNet::CMediaParticipant::ESourceChange::kStarted &&
               config.kind == KesRtcNet::VIDEO_KIND_CAMERA) {
        _Emit([](IRtcEngineEventHandler* handler) { handler->onCameraReady(); });
    }
    if (inChannel) {
        // The tracks are set on each update, also when the source itself did not change, because a
        // new role or mute alters only this flag.
        bool published = run && sending;
        const char* extra = KesRtcNet::VideoKindName(config.kind);
        m_participant->SetTrack(kBig, extra, published);
        m_participant->SetTrack(kSmall, extra, published && !m_screen && m_dualStream);
    }
}

// Checks the state for each frame, since one already on its way may arrive after a mute, a role
// change or a leave. Sending happens outside the lock.
void CRtcEngine::OnSourceFrame(const std::string& track, const std::string& frame) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_inChannel || m_localVideoMuted || m_role != CLIENT_ROLE_BROADCASTER) {
            return;
        }
    }
    m_participant->SendTrackData(track, frame.data(), frame.size());
}

// Picks the view under the lock, then passes the picture to the observer and the view without it.
// The first-frame event is reported even when there is no view.
void CRtcEngine::OnLocalFrame(const KesRtcNet::DecodedFrame& frame) {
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
    m_observer.Observe(frame.picture);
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
    // Builds the complete set of wanted streams each time, so a user who is muted or gone drops
    // out simply by not being listed. Members without a big track are skipped, even if they have a
    // small one.
    std::map<std::string, KesRtcNet::WantedTrack> wanted;
    for (const auto& [uid, member] : m_members) {
        if (m_allRemoteVideoMuted || m_mutedRemoteVideo.count(uid) != 0 || member.tracks.count(kBig) == 0) {
            continue;
        }
        auto type = m_streamTypes.find(uid);
        REMOTE_VIDEO_STREAM_TYPE streamType =
            type != m_streamTypes.end() ? type->second : m_defaultStreamType;
        // Asking for the low stream gives the big one while the sender offers no small track, so
        // the picture does not fail for lack of dual stream.
        std::string track =
            streamType == REMOTE_VIDEO_STREAM_LOW && member.tracks.count(kSmall) != 0 ? kSmall : kBig;
        wanted[std::to_string(uid) + "/" + track] = {member.userName, track};
    }
    m_participant->Want(std::move(wanted));
}

void CRtcEngine::OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame) {
    // The stream key is "uid/track"; the participant reports wanted ones only.
    uid_t uid = static_cast<uid_t>(std::stoul(stream.substr(0, stream.find('/'))));
    view_t view = nullptr;
    bool firstDecoded = false, firstRendered = false;
    int elapsed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A frame decoded while the channel was being left is dropped, so it counts neither as
        // rendered nor as a first frame.
        if (!m_inChannel) {
            return;
        }
        // insert reports true only for a uid not yet in the set, which limits the event to the
        // first frame of each user per join.
        firstDecoded = m_firstDecoded.insert(uid).second;
        auto viewFound = m_remoteViews.find(uid);
        if (viewFound != m_remoteViews.end()) {
            view = viewFound->second;
            // Counts as rendered only with a view: a user decoded without one gets this event once
            // setupRemoteVideo supplies it.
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
    // If one frame is the first in both senses, the decoded event is queued before the rendered
    // one.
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

}  // namespace KesAgora

// The caller owns the engine, must call initialize before joining, and gives it back with release,
// not with delete.
agora::rtc::IRtcEngine* createAgoraRtcEngine() {
    return new KesAgora::CRtcEngine();
}

// The build number is optional, so null is accepted. The returned text is a literal and must not
// be freed.
const char* getAgoraRtcEngineVersion(int* build) {
    if (build != nullptr) {
        *build = 1;
    }
    return "kes-rtcnet 1.0";
}
