// The media engine's events as window messages: message 1536 + event id,
// with a heap record in the first parameter that the receiver frees (or,
// for a few events, a plain value). Both programs read this format.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "IAgoraRtcEngine.h"

#define WM_MSGID(id) (WM_USER + 0x200 + (id))

enum AgoraEventId {
    EID_JOINCHANNEL_SUCCESS = 1,
    EID_REJOINCHANNEL_SUCCESS = 2,
    EID_ERROR = 3,
    EID_AUDIO_VOLUME_INDICATION = 8,
    EID_LEAVE_CHANNEL = 9,
    EID_AUDIO_DEVICE_STATE_CHANGED = 12,
    EID_NETWORK_QUALITY = 13,
    EID_FIRST_LOCAL_VIDEO_FRAME = 14,
    EID_FIRST_REMOTE_VIDEO_DECODED = 15,
    EID_FIRST_REMOTE_VIDEO_FRAME = 16,
    EID_USER_JOINED = 17,
    EID_USER_OFFLINE = 18,
    EID_USER_MUTE_AUDIO = 19,
    EID_USER_MUTE_VIDEO = 20,
    EID_CAMERA_READY = 24,
    EID_CONNECTION_LOST = 25,
    EID_VIDEO_DEVICE_STATE_CHANGED = 27,
    EID_VIDEO_STOPPED = 28,
    EID_APICALL_EXECUTED = 32,
    EID_LASTMILE_QUALITY = 33,
    EID_AUDIO_EFFECT_FINISHED = 34,
};

constexpr UINT kAgoraEventFirst = WM_MSGID(1);  // 1537
constexpr UINT kAgoraEventLast = WM_MSGID(34);  // 1570

struct _AGE_JOINCHANNEL_SUCCESS {
    std::string channel;
    uint32_t uid = 0;
    int32_t elapsed = 0;
};

struct _AGE_ERROR {
    int32_t err = 0;
    std::string msg;
};

struct _AGE_AUDIO_VOLUME_INDICATION {
    struct Speaker {
        uint32_t uid = 0;
        uint32_t volume = 0;
    };
    std::vector<Speaker> speakers;
    uint32_t speakerNumber = 0;
    int32_t totalVolume = 0;
};

struct _AGE_LEAVE_CHANNEL {
    agora::rtc::RtcStats rtcStat;
};

struct _AGE_AUDIO_DEVICE_STATE_CHANGED {
    std::string deviceId;
    int32_t deviceType = 0;
    int32_t deviceState = 0;
};

struct _AGE_NETWORK_QUALITY {
    uint32_t uid = 0;
    int32_t txQuality = 0;
    int32_t rxQuality = 0;
};

struct _AGE_FIRST_LOCAL_VIDEO_FRAME {
    int32_t width = 0;
    int32_t height = 0;
    int32_t elapsed = 0;
};

struct _AGE_FIRST_REMOTE_VIDEO_DECODED {
    uint32_t uid = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t elapsed = 0;
};

struct _AGE_USER_JOINED {
    uint32_t uid = 0;
    int32_t elapsed = 0;
};

struct _AGE_USER_OFFLINE {
    uint32_t uid = 0;
    int32_t reason = 0;
};

struct _AGE_USER_MUTE_AUDIO {
    uint32_t uid = 0;
    bool muted = false;
};

struct _AGE_VIDEO_DEVICE_STATE_CHANGED {
    std::string deviceId;
    int32_t deviceType = 0;
    int32_t deviceState = 0;
};

struct _AGE_APICALL_EXECUTED {
    char api[128] = {0};
    int32_t error = 0;
};

// Frees the record that a media event message carries, by its number;
// messages without a record (and numbers outside 1537..1570) are ignored.
// The receiver calls it for every message of the range it does not keep.
void FreeAgoraEventRecord(UINT message, WPARAM wParam, LPARAM lParam);
