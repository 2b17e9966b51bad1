#include "CAGEngineEventHandler.h"

#include <cstdio>
#include <cstring>

namespace {

// Records posted to a window that is destroyed before it handles them
// come back here and are freed.
void DiscardAgoraEvent(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    FreeAgoraEventRecord(message, wParam, lParam);
}

std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

CAGEngineEventHandler& GetAgoraEventHandler() {
    static CAGEngineEventHandler handler;
    return handler;
}

CAGEngineEventHandler::CAGEngineEventHandler() {
    KesSetDiscardProc(kAgoraEventFirst, kAgoraEventLast, &DiscardAgoraEvent);
}

template <typename T>
void CAGEngineEventHandler::_Post(AgoraEventId id, T* record) {
    HWND window = m_hMainWnd.load();
    if (window == nullptr || !PostMessageW(window, WM_MSGID(id), reinterpret_cast<WPARAM>(record), 0)) {
        delete record;
    }
}

void CAGEngineEventHandler::_PostValue(AgoraEventId id, WPARAM value) {
    HWND window = m_hMainWnd.load();
    if (window != nullptr) {
        PostMessageW(window, WM_MSGID(id), value, 0);
    }
}

void CAGEngineEventHandler::onWarning(int, const char*) {}

void CAGEngineEventHandler::onError(int err, const char* msg) {
    _AGE_ERROR* record = new _AGE_ERROR;
    record->err = err;
    record->msg = Text(msg);
    _Post(EID_ERROR, record);
}

void CAGEngineEventHandler::onJoinChannelSuccess(const char* channel, agora::rtc::uid_t uid, int elapsed) {
    _AGE_JOINCHANNEL_SUCCESS* record = new _AGE_JOINCHANNEL_SUCCESS;
    record->channel = Text(channel);
    record->uid = uid;
    record->elapsed = elapsed;
    _Post(EID_JOINCHANNEL_SUCCESS, record);
}

void CAGEngineEventHandler::onRejoinChannelSuccess(const char* channel, agora::rtc::uid_t uid, int elapsed) {
    _AGE_JOINCHANNEL_SUCCESS* record = new _AGE_JOINCHANNEL_SUCCESS;
    record->channel = Text(channel);
    record->uid = uid;
    record->elapsed = elapsed;
    _Post(EID_REJOINCHANNEL_SUCCESS, record);
}

void CAGEngineEventHandler::onLeaveChannel(const agora::rtc::RtcStats& stat) {
    _AGE_LEAVE_CHANNEL* record = new _AGE_LEAVE_CHANNEL;
    memcpy(&record->rtcStat, &stat, sizeof(stat));
    _Post(EID_LEAVE_CHANNEL, record);
}

void CAGEngineEventHandler::onUserJoined(agora::rtc::uid_t uid, int elapsed) {
    _AGE_USER_JOINED* record = new _AGE_USER_JOINED;
    record->uid = uid;
    record->elapsed = elapsed;
    _Post(EID_USER_JOINED, record);
}

void CAGEngineEventHandler::onUserOffline(agora::rtc::uid_t uid,
                                          agora::rtc::USER_OFFLINE_REASON_TYPE reason) {
    _AGE_USER_OFFLINE* record = new _AGE_USER_OFFLINE;
    record->uid = uid;
    record->reason = reason;
    _Post(EID_USER_OFFLINE, record);
}

void CAGEngineEventHandler::onLastmileQuality(int quality) {
    _PostValue(EID_LASTMILE_QUALITY, static_cast<WPARAM>(quality));
}

void CAGEngineEventHandler::onConnectionInterrupted() {}

void CAGEngineEventHandler::onConnectionLost() {
    _PostValue(EID_CONNECTION_LOST, 0);
}

void CAGEngineEventHandler::onApiCallExecuted(int err, const char* api, const char* /*result*/) {
    _AGE_APICALL_EXECUTED* record = new _AGE_APICALL_EXECUTED;
    // A longer name is cut at 127 characters, still terminated.
    strncpy(record->api, api != nullptr ? api : "", sizeof(record->api) - 1);
    record->error = err;
    _Post(EID_APICALL_EXECUTED, record);
}

void CAGEngineEventHandler::onAudioQuality(agora::rtc::uid_t, int, unsigned short, unsigned short) {}
void CAGEngineEventHandler::onRtcStats(const agora::rtc::RtcStats&) {}

void CAGEngineEventHandler::onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality) {
    _AGE_NETWORK_QUALITY* record = new _AGE_NETWORK_QUALITY;
    record->uid = uid;
    record->txQuality = txQuality;
    record->rxQuality = rxQuality;
    _Post(EID_NETWORK_QUALITY, record);
}

void CAGEngineEventHandler::onLocalVideoStats(const agora::rtc::LocalVideoStats&) {}
void CAGEngineEventHandler::onRemoteVideoStats(const agora::rtc::RemoteVideoStats& stats) {
    if (!m_remoteVideoStatsLine.load()) {
        return;
    }
    char line[96];
    snprintf(line, sizeof(line), "remote video %u: %d x %d\n", stats.uid, stats.width, stats.height);
    OutputDebugStringA(line);
}

void CAGEngineEventHandler::onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo* speakers,
                                                    unsigned int speakerNumber, int totalVolume) {
    if (speakerNumber == 0 || speakers == nullptr) {
        return;
    }
    _AGE_AUDIO_VOLUME_INDICATION* record = new _AGE_AUDIO_VOLUME_INDICATION;
    for (unsigned int i = 0; i < speakerNumber; ++i) {
        record->speakers.push_back({speakers[i].uid, speakers[i].volume});
    }
    record->speakerNumber = speakerNumber;
    record->totalVolume = totalVolume;
    _Post(EID_AUDIO_VOLUME_INDICATION, record);
}

void CAGEngineEventHandler::onVideoStopped() {
    _PostValue(EID_VIDEO_STOPPED, 0);
}

void CAGEngineEventHandler::onFirstLocalVideoFrame(int width, int height, int elapsed) {
    _AGE_FIRST_LOCAL_VIDEO_FRAME* record = new _AGE_FIRST_LOCAL_VIDEO_FRAME;
    record->width = width;
    record->height = height;
    record->elapsed = elapsed;
    _Post(EID_FIRST_LOCAL_VIDEO_FRAME, record);
}

void CAGEngineEventHandler::onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height,
                                                      int elapsed) {
    _AGE_FIRST_REMOTE_VIDEO_DECODED* record = new _AGE_FIRST_REMOTE_VIDEO_DECODED;
    record->uid = uid;
    record->width = width;
    record->height = height;
    record->elapsed = elapsed;
    _Post(EID_FIRST_REMOTE_VIDEO_DECODED, record);
}

void CAGEngineEventHandler::onFirstRemoteVideoFrame(agora::rtc::uid_t uid, int width, int height,
                                                    int elapsed) {
    _AGE_FIRST_REMOTE_VIDEO_DECODED* record = new _AGE_FIRST_REMOTE_VIDEO_DECODED;
    record->uid = uid;
    record->width = width;
    record->height = height;
    record->elapsed = elapsed;
    _Post(EID_FIRST_REMOTE_VIDEO_FRAME, record);
}

void CAGEngineEventHandler::onUserMuteAudio(agora::rtc::uid_t uid, bool muted) {
    _AGE_USER_MUTE_AUDIO* record = new _AGE_USER_MUTE_AUDIO;
    record->uid = uid;
    record->muted = muted;
    _Post(EID_USER_MUTE_AUDIO, record);
}

void CAGEngineEventHandler::onUserMuteVideo(agora::rtc::uid_t uid, bool muted) {
    _AGE_USER_MUTE_AUDIO* record = new _AGE_USER_MUTE_AUDIO;
    record->uid = uid;
    record->muted = muted;
    _Post(EID_USER_MUTE_VIDEO, record);
}

void CAGEngineEventHandler::onUserEnableVideo(agora::rtc::uid_t, bool) {}

void CAGEngineEventHandler::onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
    _AGE_AUDIO_DEVICE_STATE_CHANGED* record = new _AGE_AUDIO_DEVICE_STATE_CHANGED;
    record->deviceId = Text(deviceId);
    record->deviceType = deviceType;
    record->deviceState = deviceState;
    _Post(EID_AUDIO_DEVICE_STATE_CHANGED, record);
}

void CAGEngineEventHandler::onCameraReady() {
    _PostValue(EID_CAMERA_READY, 0);
}

void CAGEngineEventHandler::onAudioEffectFinished(int soundId) {
    _PostValue(EID_AUDIO_EFFECT_FINISHED, static_cast<WPARAM>(soundId));
}

void CAGEngineEventHandler::onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {
    _AGE_VIDEO_DEVICE_STATE_CHANGED* record = new _AGE_VIDEO_DEVICE_STATE_CHANGED;
    record->deviceId = Text(deviceId);
    record->deviceType = deviceType;
    record->deviceState = deviceState;
    _Post(EID_VIDEO_DEVICE_STATE_CHANGED, record);
}
