#include "AgoraEventMessages.h"

void FreeAgoraEventRecord(UINT message, WPARAM wParam, LPARAM) {
    void* record = reinterpret_cast<void*>(wParam);
    if (record == nullptr || message < kAgoraEventFirst || message > kAgoraEventLast) {
        return;
    }
    switch (message - WM_MSGID(0)) {
        case EID_JOINCHANNEL_SUCCESS:
        case EID_REJOINCHANNEL_SUCCESS:
            delete static_cast<_AGE_JOINCHANNEL_SUCCESS*>(record);
            break;
        case EID_ERROR:
            delete static_cast<_AGE_ERROR*>(record);
            break;
        case EID_AUDIO_VOLUME_INDICATION:
            delete static_cast<_AGE_AUDIO_VOLUME_INDICATION*>(record);
            break;
        case EID_LEAVE_CHANNEL:
            delete static_cast<_AGE_LEAVE_CHANNEL*>(record);
            break;
        case EID_AUDIO_DEVICE_STATE_CHANGED:
            delete static_cast<_AGE_AUDIO_DEVICE_STATE_CHANGED*>(record);
            break;
        case EID_NETWORK_QUALITY:
            delete static_cast<_AGE_NETWORK_QUALITY*>(record);
            break;
        case EID_FIRST_LOCAL_VIDEO_FRAME:
            delete static_cast<_AGE_FIRST_LOCAL_VIDEO_FRAME*>(record);
            break;
        case EID_FIRST_REMOTE_VIDEO_DECODED:
        case EID_FIRST_REMOTE_VIDEO_FRAME:
            delete static_cast<_AGE_FIRST_REMOTE_VIDEO_DECODED*>(record);
            break;
        case EID_USER_JOINED:
            delete static_cast<_AGE_USER_JOINED*>(record);
            break;
        case EID_USER_OFFLINE:
            delete static_cast<_AGE_USER_OFFLINE*>(record);
            break;
        case EID_USER_MUTE_AUDIO:
        case EID_USER_MUTE_VIDEO:
            delete static_cast<_AGE_USER_MUTE_AUDIO*>(record);
            break;
        case EID_VIDEO_DEVICE_STATE_CHANGED:
            delete static_cast<_AGE_VIDEO_DEVICE_STATE_CHANGED*>(record);
            break;
        case EID_APICALL_EXECUTED:
            delete static_cast<_AGE_APICALL_EXECUTED*>(record);
            break;
        default:
            // 1560, 1561, 1564, 1569, 1570 carry no record.
            break;
    }
}
