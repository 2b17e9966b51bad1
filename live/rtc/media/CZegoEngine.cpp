/*
 * Forwards room, publishing, playback and device calls to the ZEGO SDK, and decides which of a
 * remote user's streams should be on screen. Init has to come first: it copies the stored room
 * settings that LoginRoom and the screen share later read. The camera uses the main publish
 * channel and the screen share is stopped on the auxiliary one, so either can end without the
 * other. Streams that come and go change a table keyed by the decimal user id, and the table
 * methods post events through m_callBack instead of playing anything; the receiver then calls
 * StartPlay and StopPlay. EnableRemoteVideo is the exception, as it acts on playback directly.
 */
#include "CZegoEngine.h"

#include <cstdlib>

#include "CAppPaths.h"
#include "CZegoConfig.h"
#include "CZegoScreenCapture.h"
#include "EnvConfig.h"
#include "StringHelper.h"
#include "ZegoStreamEvent.h"

using namespace ZEGO;

namespace {

// These texts sort a stream id into one of two kinds, so they must match the ids in use letter for
// letter, spelling included.
const char* const kLargePrefix = "KESTRIN_LAGRE_STREAM_";
const char* const kSmallPrefix = "KESTRIN_SMALL_STREAM_";

// The prefix counts wherever it stands in the id, not only at the start. An id with neither prefix
// is neither large nor small.
bool IsLarge(const std::string& streamId) {
    return streamId.find(kLargePrefix) != std::string::npos;
}

bool IsSmall(const std::string& streamId) {
    return streamId.find(kSmallPrefix) != std::string::npos;
}

// An event carries the user id as a number: "1001" becomes 1001. Reading stops at the first
// character that is not a digit, so a text without leading digits gives 0, and a value too big for
// unsigned long gives its maximum.
LPARAM UserIdValue(const std::string& userId) {
    return static_cast<LPARAM>(strtoul(userId.c_str(), nullptr, 10));
}

}  // namespace

// The engine is built on the first call and lives until the process ends; callers must not delete
// it.
CZegoEngine* CZegoEngine::GetInstance() {
    static CZegoEngine engine;
    return &engine;
}

CZegoEngine::~CZegoEngine() {
    // Without any call to the module or the SDK: the factory stays theirs.
    delete m_screenCapture;
}

void CZegoEngine::Init() {
    // This is a copy: settings stored in CZegoConfig afterwards reach LoginRoom and
    // StartScreenShare only after another Init.
    CZegoConfig::GetInstance()->CopyTo(m_roomInfo);
    // The capture object is set up before the SDK is initialised, so keep this ahead of InitSdk.
    CreateScreenCapture();
    InitSdk();
}

void CZegoEngine::CreateScreenCapture() {
    // Once per process: its factory stays registered with the SDK.
    if (m_screenCapture == nullptr) {
        m_screenCapture = new CZegoScreenCapture();
        m_screenCapture->Init();
    }
}

// The log directory and configuration are set before InitSDK, while the user, callbacks and
// devices follow it. The calls after InitSDK run even when there was no sign to initialise with,
// and no result is reported to the caller.
void CZegoEngine::InitSdk() {
    std::string logs = UnicodeToUtf8(CAppPaths::GetInstance().GetLogsDir());
    LIVEROOM::SetLogDir(logs.c_str(), nullptr);
    LIVEROOM::SetUseTestEnv(IsOnlineEnv());
    uint32_t appId = CZegoConfig::GetInstance()->GetAppId();
    LIVEROOM::SetConfig("device_mgr_mode=1");
    int length = 0;
    // The bytes belong to CZegoConfig and stay valid until its next ParseAppSign, so they are not
    // freed here. The result is null when the sign is empty or a piece is not hexadecimal, and
    // InitSDK is then skipped.
    const unsigned char* sign = CZegoConfig::GetInstance()->ParseAppSign(length);
    if (sign != nullptr) {
        LIVEROOM::InitSDK(appId, sign, length);
    }
    LIVEROOM::SetUser(m_roomInfo.strUserId.c_str(), m_roomInfo.strUserName.c_str());
    // One callback object serves all five callback interfaces. It is a member of the static
    // engine, so the pointers stay valid until the process winds down.
    LIVEROOM::SetLivePublisherCallback(&m_callBack);
    LIVEROOM::SetLivePlayerCallback(&m_callBack);
    LIVEROOM::SetRoomCallback(&m_callBack);
    LIVEROOM::SetDeviceStateCallback(&m_callBack);
    SOUNDLEVEL::SetSoundLevelCallback(&m_callBack);
    SOUNDLEVEL::StartSoundLevelMonitor();
    EnableCamera(true);
}

bool CZegoEngine::UnInitSdk() {
    return LIVEROOM::UnInitSDK();
}

bool CZegoEngine::LoginRoom() {
    return LIVEROOM::LoginRoom(m_roomInfo.strRoomId.c_str(), m_roomInfo.nRole,
                               m_roomInfo.strRoomName.c_str());
}

// Ends the camera stream before leaving the room. Only the main channel is stopped here; a screen
// share on the auxiliary channel is ended by StopScreenShare.
bool CZegoEngine::LogoutRoom() {
    StopPublishing();
    return LIVEROOM::LogoutRoom();
}

void CZegoEngine::StartPreview(HWND view) {
    LIVEROOM::SetPreviewView(view, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetPreviewViewMode(0, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::StartPreview(AV::PUBLISH_CHN_MAIN);
}

bool CZegoEngine::StopPreview() {
    return LIVEROOM::StopPreview(AV::PUBLISH_CHN_MAIN);
}

// Publishes the camera with a fixed small profile: 424 by 240 at 15 frames per second and a
// bitrate of 220000. Capture and encode sizes are equal, so the picture needs no scaling between
// them. The profile is set before publishing starts, so the stream begins with it.
void CZegoEngine::PublishCamera(const std::string& title, const std::string& streamId) {
    LIVEROOM::SetVideoBitrate(220000, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetVideoFPS(15, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetVideoCaptureResolution(424, 240, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetVideoEncodeResolution(424, 240, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::StartPublishing2(title.c_str(), streamId.c_str(), 0, "", AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetPublishStreamExtraInfo("camera", AV::PUBLISH_CHN_MAIN);
}

// Same sequence as PublishCamera, with size and bitrate chosen by the caller; the frame rate stays
// at 15. Both use the main channel, so they are alternatives and not two parallel streams.
void CZegoEngine::Publish(const std::string& title, const std::string& streamId, int width, int height,
                          int bitrate) {
    LIVEROOM::SetVideoBitrate(bitrate, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetVideoFPS(15, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetVideoCaptureResolution(width, height, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetVideoEncodeResolution(width, height, AV::PUBLISH_CHN_MAIN);
    LIVEROOM::StartPublishing2(title.c_str(), streamId.c_str(), 0, "", AV::PUBLISH_CHN_MAIN);
    LIVEROOM::SetPublishStreamExtraInfo("camera", AV::PUBLISH_CHN_MAIN);
}

bool CZegoEngine::StopPublishing() {
    return LIVEROOM::StopPublishing(0, nullptr, AV::PUBLISH_CHN_MAIN);
}

bool CZegoEngine::MuteVideoPublish(bool mute) {
    return LIVEROOM::MuteVideoPublish(mute, AV::PUBLISH_CHN_MAIN);
}

bool CZegoEngine::EnableMic(bool enable) {
    return LIVEROOM::EnableMic(enable);
}

bool CZegoEngine::EnableLoopback(bool enable) {
    return LIVEROOM::EnableLoopback(enable);
}

bool CZegoEngine::EnableCamera(bool enable) {
    return LIVEROOM::EnableCamera(enable, AV::PUBLISH_CHN_MAIN);
}

bool CZegoEngine::SetMicrophone(const std::string& deviceId) {
    return LIVEROOM::SetAudioDevice(AV::AudioDevice_Input, deviceId.c_str());
}

bool CZegoEngine::SetSpeaker(const std::string& deviceId) {
    return LIVEROOM::SetAudioDevice(AV::AudioDevice_Output, deviceId.c_str());
}

bool CZegoEngine::SetCamera(const std::string& deviceId) {
    return LIVEROOM::SetVideoDevice(deviceId.c_str(), AV::PUBLISH_CHN_MAIN);
}

void CZegoEngine::SetMicMute(bool mute, const std::string& deviceId) {
    LIVEROOM::SetMicDeviceMute(deviceId.c_str(), mute);
}

void CZegoEngine::SetSpeakerMute(bool mute, const std::string& deviceId) {
    LIVEROOM::SetSpeakerDeviceMute(deviceId.c_str(), mute);
}

void CZegoEngine::StartPlay(const std::string& streamId, HWND view) {
    LIVEROOM::StartPlayingStream(streamId.c_str(), view, nullptr);
    LIVEROOM::UpdatePlayView(view, streamId.c_str());
}

bool CZegoEngine::StopPlay(const std::string& streamId) {
    return LIVEROOM::StopPlayingStream(streamId.c_str());
}

bool CZegoEngine::UpdatePlayView(HWND view, const std::string& streamId) {
    return LIVEROOM::UpdatePlayView(view, streamId.c_str());
}

bool CZegoEngine::SetPlayViewMode(const std::string& streamId) {
    return LIVEROOM::SetViewMode(0, streamId.c_str());
}

void CZegoEngine::SetNotifyWnd(HWND window) {
    m_callBack.SetNotifyWnd(window);
}

// The frame rate and the screen-region flag are ignored. The share goes out under the large stream
// id copied by Init, and 0 is returned when no capture object exists yet.
int32_t CZegoEngine::StartScreenShare(HWND window, int32_t /*frameRate*/, const RECT* region, bool enable,
                                      bool /*byScreenRegion*/, int32_t bitrate, int32_t width,
                                      int32_t height) {
    if (m_screenCapture == nullptr) {
        return 0;
    }
    return m_screenCapture->Start(window, region, enable, bitrate, width, height, m_roomInfo.strLargeStream);
}

// Capturing ends before the auxiliary channel stops publishing. The result tells only about that
// last step, which runs even without a capture object.
bool CZegoEngine::StopScreenShare() {
    if (m_screenCapture != nullptr) {
        m_screenCapture->StopCapture();
        m_screenCapture->SetCapturing(0);
        // The camera stream no longer says that the user shares.
        LIVEROOM::SetPublishStreamExtraInfo("camera", AV::PUBLISH_CHN_MAIN);
    }
    return LIVEROOM::StopPublishing(0, nullptr, AV::PUBLISH_CHN_AUX);
}

int32_t CZegoEngine::IsScreenSharing() {
    return m_screenCapture != nullptr ? m_screenCapture->IsCapturing() : 0;
}

// ---- the stream table ----------------------------------------------------------------

void CZegoEngine::OnStreamAdded(std::string streamId, std::string userId, std::string, std::string,
                                std::string extra) {
    AddUserStream(userId, streamId, extra);
}

// Records a stream and posts an event when the stream to watch changes. A large stream takes
// precedence over a small one, whichever arrives first. The lock is not recursive, so nothing
// called in here may enter another table method on the same thread.
void CZegoEngine::AddUserStream(const std::string& userId, const std::string& streamId, const std::string&) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto found = m_streams.find(userId);
    if (found != m_streams.end()) {
        ZegoUserStreams& entry = found->second;
        // A repeated notice for the stream already chosen changes nothing and posts nothing.
        if (entry.strPlayStream == streamId) {
            return;
        }
        // Example: user 1001 is watched on small stream S when large stream L arrives. The entry
        // now plays L, and the record asks to play L and stop S in the user's view. If no small
        // stream is known, the stop field is empty and nothing needs stopping.
        if (IsLarge(streamId)) {
            entry.bHasLarge = 1;
            entry.strPlayStream = streamId;
            entry.strLargeStream = streamId;
            auto* record = new ZegoStreamEvent;
            record->strUserId = userId;
            record->strPlayStream = streamId;
            record->strStopStream = entry.strSmallStream;
            record->hView = entry.hView;
            m_callBack.PostEvent(ZEGO_EVENT_STREAM_UPDATED, reinterpret_cast<LPARAM>(record));
        } else if (IsSmall(streamId)) {
            bool visible = false;
            // The play stream is empty when SetUserView made the entry before any stream was
            // known. The small stream then becomes the visible one and the user is announced. If a
            // large stream is already chosen, the small id is only remembered, as the fallback for
            // when the large one ends.
            if (entry.strPlayStream.empty()) {
                entry.strPlayStream = streamId;
                visible = true;
            }
            entry.strSmallStream = streamId;
            if (visible) {
                m_callBack.PostEvent(ZEGO_EVENT_USER_JOINED, UserIdValue(userId));
            }
        }
        return;
    }
    // For a user not seen before, the first stream is the one to play, whatever its kind. An id
    // with neither prefix is kept as play stream only.
    ZegoUserStreams entry;
    entry.strUserId = userId;
    entry.strPlayStream = streamId;
    if (IsSmall(streamId)) {
        entry.strSmallStream = streamId;
    } else if (IsLarge(streamId)) {
        entry.strLargeStream = streamId;
        entry.bHasLarge = 1;
    }
    m_streams[userId] = entry;
    m_callBack.PostEvent(ZEGO_EVENT_USER_JOINED, UserIdValue(userId));
}

void CZegoEngine::OnStreamDeleted(std::string streamId, std::string userId, std::string, std::string,
                                  std::string) {
    if (IsSmall(streamId)) {
        // The camera stream ending means the user left.
        PostUserStreams(ZEGO_EVENT_USER_OFFLINE, userId);
        // Removal must follow the post: PostUserStreams takes its data from the entry and posts
        // nothing once it is gone. Each call takes the lock by itself, so holding it around both
        // would deadlock.
        RemoveUser(userId);
    } else if (IsLarge(streamId)) {
        // The user stays in the table, and the record names the small stream to play and the large
        // one to stop.
        PostUserStreams(ZEGO_EVENT_STREAM_UPDATED, userId);
    }
}

// Copies the user's streams into a new record, so the receiver does not depend on the entry still
// existing. An unknown user yields no event.
void CZegoEngine::PostUserStreams(WPARAM type, const std::string& userId) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto found = m_streams.find(userId);
    if (found == m_streams.end()) {
        return;
    }
    const ZegoUserStreams& entry = found->second;
    auto* record = new ZegoStreamEvent;
    record->strUserId = userId;
    // The fields are laid out for a large stream that ended: with small S and large L, the
    // receiver plays S and stops L. The separate small and large fields let the receiver of a
    // departure stop both.
    record->strPlayStream = entry.strSmallStream;
    record->strStopStream = entry.strLargeStream;
    record->strSmallStream = entry.strSmallStream;
    record->strLargeStream = entry.strLargeStream;
    record->hView = entry.hView;
    m_callBack.PostEvent(type, reinterpret_cast<LPARAM>(record));
}

void CZegoEngine::RemoveUser(const std::string& userId) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    m_streams.erase(userId);
}

// Remembers the window for a user's video. A known user only gets the new window, without an
// event; an unknown one gets an entry without streams, which AddUserStream fills in later.
void CZegoEngine::SetUserView(const std::string& userId, HWND view) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto found = m_streams.find(userId);
    if (found != m_streams.end()) {
        found->second.hView = view;
        return;
    }
    ZegoUserStreams entry;
    entry.hView = view;
    entry.strUserId = userId;
    m_streams[userId] = entry;
    m_callBack.PostEvent(ZEGO_EVENT_USER_JOINED, UserIdValue(userId));
}

// Returns a copy, so it can be used after the lock is released. Empty means either an unknown user
// or one without a stream so far.
std::string CZegoEngine::GetPlayStream(const std::string& userId) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto found = m_streams.find(userId);
    return found != m_streams.end() ? found->second.strPlayStream : std::string();
}

// Records what is really being played after a switch. It posts nothing, and an unknown user is not
// added.
void CZegoEngine::SetPlayStream(const std::string& userId, const std::string& streamId) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto found = m_streams.find(userId);
    if (found != m_streams.end()) {
        found->second.strPlayStream = streamId;
    }
}

// Searches all three stream fields of each entry, so a stream is found even while another of the
// same user plays. Without a match the result is empty and view is null.
std::string CZegoEngine::FindUserByStream(const std::string& streamId, HWND& view) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    // An empty id names no stream (it would match every field not yet known).
    for (const auto& [user, entry] : m_streams) {
        if (streamId.empty()) {
            break;
        }
        if (entry.strPlayStream == streamId || entry.strSmallStream == streamId ||
            entry.strLargeStream == streamId) {
            view = entry.hView;
            return user;
        }
    }
    view = nullptr;
    return std::string();
}

void CZegoEngine::EnableRemoteVideo(uint32_t userId, bool enable) {
    std::string played;
    HWND view = nullptr;
    {
        // The values are copied in this inner block so that the lock is released before the SDK is
        // called.
        std::lock_guard<std::mutex> guard(m_streamLock);
        auto found = m_streams.find(std::to_string(userId));
        if (found == m_streams.end()) {
            return;
        }
        played = found->second.strPlayStream;
        view = found->second.hView;
    }
    if (enable) {
        StartPlay(played, view);
    } else {
        StopPlay(played);
    }
}

// Gives a snapshot: changing it does not touch the table, and an unknown user yields a default
// entry.
ZegoUserStreams CZegoEngine::GetUserStreams(const std::string& userId) {
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto found = m_streams.find(userId);
    return found != m_streams.end() ? found->second : ZegoUserStreams();
}
