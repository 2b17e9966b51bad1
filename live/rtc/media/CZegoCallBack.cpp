/*
 * Translates ZEGO SDK callbacks into events for the live window. Callbacks that name a stream look
 * up its user in the engine's table through _StreamUser, build a plain value or heap record, and
 * hand it to PostEvent, which passes ownership to the window or frees it. That table is fed from
 * here too, by the login and stream update callbacks, so a stream has to be added before its
 * reports are let through. Device changes post nothing and go directly to the engine.
 */
#include "CZegoCallBack.h"

#include <cstdlib>
#include <cstring>

#include "AgoraEventMessages.h"
#include "CZegoConfig.h"
#include "CZegoEngine.h"
#include "Loglane.h"
#include "ZegoStreamEvent.h"

namespace {

// Reads leading decimal digits: "123" gives 123, "12ab" gives 12, and text without digits gives 0,
// which quality events use for the own user.
uint32_t ReadUserId(const std::string& text) {
    return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10));
}

// Shifts the SDK's quality up by one, and counts it as 0 when no video data flowed. Quality 3 at
// 500 kbps gives 4; quality 3 at 0 kbps gives 1.
int32_t QualityOf(int quality, double secondFigure) {
    return (secondFigure == 0.0 ? 0 : quality) + 1;
}

}  // namespace

// The type decides which destructor runs, so it must be the one the record was posted with. A new
// event that carries a record needs its own case here, or the record leaks when the post fails.
void FreeZegoEventRecord(WPARAM type, LPARAM value) {
    if (value == 0) {
        return;
    }
    switch (type) {
        case ZEGO_EVENT_USER_OFFLINE:
        case ZEGO_EVENT_STREAM_UPDATED:
            delete reinterpret_cast<ZegoStreamEvent*>(value);
            break;
        case ZEGO_EVENT_MUTE_AUDIO:
        case ZEGO_EVENT_MUTE_VIDEO:
            delete reinterpret_cast<_AGE_USER_MUTE_AUDIO*>(value);
            break;
        case ZEGO_EVENT_NETWORK_QUALITY:
            delete reinterpret_cast<_AGE_NETWORK_QUALITY*>(value);
            break;
        case ZEGO_EVENT_AUDIO_VOLUME:
            delete reinterpret_cast<_AGE_AUDIO_VOLUME_INDICATION*>(value);
            break;
        // Reached by events whose value is a user id; treating such a number as a pointer would
        // corrupt memory.
        default:
            break;
    }
}

uint32_t ZegoVolumeOf(float level) {
    // Stretches the level towards a 0 to 255 scale and cuts off the fraction: level 50 gives 127.5
    // and so 127.
    return static_cast<uint32_t>(static_cast<double>(level) * 2.55);
}

void CZegoCallBack::PostEvent(WPARAM type, LPARAM value) {
    // Loaded once, so the null test and the post see the same handle even if another thread
    // changes the window in between.
    HWND window = m_window.load();
    // After a successful post the record belongs to the receiver and may already be freed, so
    // callers must not touch it again.
    if (window == nullptr || !PostMessageW(window, WM_LIVE_MEDIA_EVENT, type, value)) {
        FreeZegoEventRecord(type, value);
    }
}

// Reads the id from a fresh copy of the lesson's settings on every call, so nothing is cached
// here.
uint32_t CZegoCallBack::_OwnUserId() {
    CZegoRoomInfo info;
    CZegoConfig::GetInstance()->CopyTo(info);
    return ReadUserId(info.strUserId);
}

// Leaves userId unchanged when it returns false. The lookup also yields the view window, which is
// not needed here.
bool CZegoCallBack::_StreamUser(const char* streamId, uint32_t& userId) {
    HWND view = nullptr;
    std::string user =
        CZegoEngine::GetInstance()->FindUserByStream(streamId != nullptr ? streamId : "", view);
    if (user.empty()) {
        return false;
    }
    userId = ReadUserId(user);
    return true;
}

void CZegoCallBack::OnInitSDK(int errorCode) {
    if (errorCode != 0) {
        Loglane::ErrorLog("OnInitSDK ERROR: %d", errorCode);
    }
}

void CZegoCallBack::OnLoginRoom(int errorCode, const char* roomId,
                                const ZEGO::LIVEROOM::ZegoStreamInfo* streams, unsigned int count) {
    if (errorCode != 0) {
        Loglane::ErrorLog("OnLoginRoom ERROR: %d", errorCode);
        // A failed login is only logged; the window receives no login event.
        return;
    }
    // Streams already in the room are registered before the login event is posted, so the table
    // knows them by the time the window reacts.
    for (unsigned int i = 0; streams != nullptr && i < count; ++i) {
        CZegoEngine::GetInstance()->OnStreamAdded(streams[i].szStreamId, streams[i].szUserId,
                                                  streams[i].szUserName, roomId != nullptr ? roomId : "",
                                                  streams[i].szExtraInfo);
    }
    PostEvent(ZEGO_EVENT_LOGIN, static_cast<LPARAM>(_OwnUserId()));
}

void CZegoCallBack::OnReconnect(int, const char*) {
    PostEvent(ZEGO_EVENT_RECONNECTED, static_cast<LPARAM>(_OwnUserId()));
}

void CZegoCallBack::OnStreamUpdated(ZEGO::LIVEROOM::ZegoStreamUpdateType type,
                                    const ZEGO::LIVEROOM::ZegoStreamInfo* streams, unsigned int count,
                                    const char* roomId) {
    if (streams == nullptr ||
        (type != ZEGO::LIVEROOM::StreamAdded && type != ZEGO::LIVEROOM::StreamDeleted)) {
        return;
    }
    // A null room id becomes an empty text, because a std::string must not be built from a null
    // pointer.
    std::string room = roomId != nullptr ? roomId : "";
    for (unsigned int i = 0; i < count; ++i) {
        // The type applies to the whole batch: either all listed streams are added or all are
        // deleted.
        if (type == ZEGO::LIVEROOM::StreamAdded) {
            CZegoEngine::GetInstance()->OnStreamAdded(streams[i].szStreamId, streams[i].szUserId,
                                                      streams[i].szUserName, room, streams[i].szExtraInfo);
        } else {
            CZegoEngine::GetInstance()->OnStreamDeleted(streams[i].szStreamId, streams[i].szUserId,
                                                        streams[i].szUserName, room, streams[i].szExtraInfo);
        }
    }
}

void CZegoCallBack::OnPlayQualityUpdate(const char* streamId, int quality, double, double videoKbps) {
    // A report for a stream nobody in the table holds would read as the
    // own user's: it is dropped.
    uint32_t user = 0;
    if (!_StreamUser(streamId, user)) {
        return;
    }
    auto* record = new _AGE_NETWORK_QUALITY;
    record->uid = user;
    // The SDK gives one figure per stream, so sending and receiving quality get the same value.
    record->txQuality = record->rxQuality = QualityOf(quality, videoKbps);
    PostEvent(ZEGO_EVENT_NETWORK_QUALITY, reinterpret_cast<LPARAM>(record));
}

// Shared by the camera and microphone callbacks, which differ only in the event type. Status 0
// means not muted, any other value muted; a stream without a known user is dropped.
void CZegoCallBack::_PostUserState(WPARAM type, const char* streamId, int status) {
    uint32_t user = 0;
    if (!_StreamUser(streamId, user)) {
        return;
    }
    auto* record = new _AGE_USER_MUTE_AUDIO;
    record->uid = user;
    record->muted = status != 0;
    PostEvent(type, reinterpret_cast<LPARAM>(record));
}

void CZegoCallBack::OnRemoteCameraStatusUpdate(const char* streamId, int status, int) {
    _PostUserState(ZEGO_EVENT_MUTE_VIDEO, streamId, status);
}

void CZegoCallBack::OnRemoteMicStatusUpdate(const char* streamId, int status, int) {
    _PostUserState(ZEGO_EVENT_MUTE_AUDIO, streamId, status);
}

void CZegoCallBack::OnRenderRemoteVideoFirstFrame(const char* streamId) {
    uint32_t user = 0;
    if (_StreamUser(streamId, user)) {
        // The id travels as a plain number, so there is no record to free.
        PostEvent(ZEGO_EVENT_FIRST_REMOTE_FRAME, static_cast<LPARAM>(user));
    }
}

void CZegoCallBack::OnPublishQualityUpdate(const char*, int quality, double, double videoKbps) {
    auto* record = new _AGE_NETWORK_QUALITY;
    record->uid = 0;  // the own user
    record->txQuality = record->rxQuality = QualityOf(quality, videoKbps);
    PostEvent(ZEGO_EVENT_NETWORK_QUALITY, reinterpret_cast<LPARAM>(record));
}

void CZegoCallBack::OnCaptureVideoFirstFrame() {
    PostEvent(ZEGO_EVENT_FIRST_LOCAL_FRAME, 0);
}

// Combines the levels of one report into a single event. Streams without a known user are left
// out, and an event with no speakers is still posted.
void CZegoCallBack::OnSoundLevelUpdate(ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo* levels, unsigned int count) {
    auto* record = new _AGE_AUDIO_VOLUME_INDICATION;
    for (unsigned int i = 0; levels != nullptr && i < count; ++i) {
        uint32_t user = 0;
        if (_StreamUser(levels[i].szStreamID, user)) {
            record->speakers.push_back({user, ZegoVolumeOf(levels[i].soundLevel)});
        }
    }
    // Taken from the list and not from count: three levels with one unknown stream give 2.
    record->speakerNumber = static_cast<uint32_t>(record->speakers.size());
    PostEvent(ZEGO_EVENT_AUDIO_VOLUME, reinterpret_cast<LPARAM>(record));
}

void CZegoCallBack::OnCaptureSoundLevelUpdate(ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo* level) {
    if (level == nullptr) {
        return;
    }
    auto* record = new _AGE_AUDIO_VOLUME_INDICATION;
    // The own user appears here under the real id, unlike in the quality event, where 0 is used.
    record->speakers.push_back({_OwnUserId(), ZegoVolumeOf(level->soundLevel)});
    record->speakerNumber = 1;
    PostEvent(ZEGO_EVENT_AUDIO_VOLUME, reinterpret_cast<LPARAM>(record));
}

// State 0 selects the reported device and state 1 falls back to the SDK's default for that
// direction. Any other state, or state 0 without an id, leaves the selection as it is.
void CZegoCallBack::OnAudioDeviceStateChanged(ZEGO::AV::AudioDeviceType deviceType, const char* deviceId,
                                              int state) {
    if (deviceType != ZEGO::AV::AudioDevice_Input && deviceType != ZEGO::AV::AudioDevice_Output) {
        return;
    }
    std::string selected;
    if (state == 0 && deviceId != nullptr) {
        selected = deviceId;
    } else if (state == 1) {
        char buffer[260];
        memset(buffer, 0, sizeof(buffer));
        // Passes the buffer's capacity in.
        unsigned int length = sizeof(buffer);
        // When no default can be found, the current device stays selected.
        if (!ZEGO::LIVEROOM::GetDefaultAudioDeviceId(deviceType, buffer, &length)) {
            return;
        }
        selected = buffer;
    } else {
        return;
    }
    if (deviceType == ZEGO::AV::AudioDevice_Input) {
        CZegoEngine::GetInstance()->SetMicrophone(selected);
    } else {
        CZegoEngine::GetInstance()->SetSpeaker(selected);
    }
}

// Follows the same rule as the audio devices, with the camera as the only target.
void CZegoCallBack::OnVideoDeviceStateChanged(const char* deviceId, int state) {
    if (state == 0 && deviceId != nullptr) {
        CZegoEngine::GetInstance()->SetCamera(deviceId);
    } else if (state == 1) {
        char buffer[260];
        memset(buffer, 0, sizeof(buffer));
        unsigned int length = sizeof(buffer);
        if (ZEGO::LIVEROOM::GetDefaultVideoDeviceId(buffer, &length)) {
            CZegoEngine::GetInstance()->SetCamera(buffer);
        }
    }
}
