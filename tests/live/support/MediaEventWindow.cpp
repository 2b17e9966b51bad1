#include "MediaEventWindow.h"

#include "AgoraEventMessages.h"

namespace {

bool WriteMediaEvent(kestest::CLineWindow& self, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < kAgoraEventFirst || message > kAgoraEventLast) {
        return false;
    }
    std::string line = std::to_string(message);
    switch (message - WM_MSGID(0)) {
        case EID_JOINCHANNEL_SUCCESS:
        case EID_REJOINCHANNEL_SUCCESS: {
            auto* record = reinterpret_cast<_AGE_JOINCHANNEL_SUCCESS*>(wParam);
            line += " " + std::to_string(record->uid);
            break;
        }
        case EID_ERROR: {
            auto* record = reinterpret_cast<_AGE_ERROR*>(wParam);
            line += " " + std::to_string(record->err) + (record->msg.empty() ? " -" : " " + record->msg);
            break;
        }
        case EID_USER_JOINED:
            line += " " + std::to_string(reinterpret_cast<_AGE_USER_JOINED*>(wParam)->uid);
            break;
        case EID_USER_OFFLINE: {
            auto* record = reinterpret_cast<_AGE_USER_OFFLINE*>(wParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->reason);
            break;
        }
        case EID_USER_MUTE_AUDIO:
        case EID_USER_MUTE_VIDEO: {
            auto* record = reinterpret_cast<_AGE_USER_MUTE_AUDIO*>(wParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->muted);
            break;
        }
        case EID_FIRST_REMOTE_VIDEO_DECODED:
        case EID_FIRST_REMOTE_VIDEO_FRAME: {
            auto* record = reinterpret_cast<_AGE_FIRST_REMOTE_VIDEO_DECODED*>(wParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->width) + "x" +
                    std::to_string(record->height);
            break;
        }
        case EID_AUDIO_VOLUME_INDICATION: {
            auto* record = reinterpret_cast<_AGE_AUDIO_VOLUME_INDICATION*>(wParam);
            line += " " + std::to_string(record->speakerNumber);
            break;
        }
        case EID_APICALL_EXECUTED:
            line += std::string(" ") + reinterpret_cast<_AGE_APICALL_EXECUTED*>(wParam)->api;
            break;
        case EID_LASTMILE_QUALITY:
        case EID_AUDIO_EFFECT_FINISHED:
            line += " " + std::to_string(wParam);
            break;
        default:
            break;
    }
    FreeAgoraEventRecord(message, wParam, lParam);
    self.Add(line);
    return true;
}

}  // namespace

CMediaEventWindow::CMediaEventWindow() : kestest::CLineWindow(&WriteMediaEvent) {}
