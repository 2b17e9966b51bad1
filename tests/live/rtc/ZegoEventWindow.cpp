/*
 * Writes each live media event as a line of text for the test and frees the record it carries.
 * CZegoEventWindow gives its base class two functions: WriteZegoEvent for arriving messages and
 * FreeQueuedEvents for those still waiting. Stream events are also passed on to the media holder,
 * so a test sees the holder react as well as the line. CreateTileWindow is separate and supplies a
 * plain window to draw in.
 */
#include "ZegoEventWindow.h"

#include "AgoraEventMessages.h"
#include "CMediaEngineHolder.h"
#include "CZegoCallBack.h"
#include "ZegoStreamEvent.h"

namespace {

const wchar_t* WindowClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
    return name;
}

// The event id comes in wParam and the record or value in lParam. Returns false for other
// messages, which are not written as lines.
bool WriteZegoEvent(kestest::CLineWindow& self, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_LIVE_MEDIA_EVENT) {
        return false;
    }
    std::string line = std::to_string(wParam);
    switch (wParam) {
        case ZEGO_EVENT_USER_OFFLINE:
        case ZEGO_EVENT_STREAM_UPDATED: {
            auto* record = reinterpret_cast<ZegoStreamEvent*>(lParam);
            // Empty names become a dash so that each field keeps its place: user 8 with only a
            // play stream s ends in "8 s - - -".
            auto text = [](const std::string& value) { return value.empty() ? std::string("-") : value; };
            line += " " + record->strUserId + " " + text(record->strPlayStream) + " " +
                    text(record->strStopStream) + " " + text(record->strSmallStream) + " " +
                    text(record->strLargeStream);
            // The holder gets the record while it is still valid; it is freed at the end of this
            // function.
            if (wParam == ZEGO_EVENT_USER_OFFLINE) {
                CMediaEngineHolder::GetInstance()->OnRemoteStreamRemoved(record);
            } else {
                CMediaEngineHolder::GetInstance()->OnRemoteStreamUpdated(record);
            }
            break;
        }
        case ZEGO_EVENT_MUTE_AUDIO:
        case ZEGO_EVENT_MUTE_VIDEO: {
            // Serves both mute events, so uid and muted must lie at the same place in either
            // record.
            auto* record = reinterpret_cast<_AGE_USER_MUTE_AUDIO*>(lParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->muted);
            break;
        }
        case ZEGO_EVENT_NETWORK_QUALITY: {
            auto* record = reinterpret_cast<_AGE_NETWORK_QUALITY*>(lParam);
            line += " " + std::to_string(record->uid) + " " + std::to_string(record->txQuality);
            break;
        }
        case ZEGO_EVENT_AUDIO_VOLUME: {
            auto* record = reinterpret_cast<_AGE_AUDIO_VOLUME_INDICATION*>(lParam);
            line += " " + std::to_string(record->speakerNumber);
            // Speakers 0 and 8 with volumes 10 and 20 give "2 0:10 8:20" after the event id.
            for (const auto& speaker : record->speakers) {
                line += " " + std::to_string(speaker.uid) + ":" + std::to_string(speaker.volume);
            }
            break;
        }
        default:
            line += " " + std::to_string(lParam);
            break;
    }
    // Freed only after the last read, and before Add makes the line visible to a waiting test.
    FreeZegoEventRecord(wParam, lParam);
    self.Add(line);
    return true;
}

// Events still queued carry records: free them as the live window would.
void FreeQueuedEvents(HWND window) {
    MSG pending;
    // The filter takes out this one message and leaves others queued. PeekMessageW sees only the
    // calling thread's queue, so this has to run on the window's own thread.
    while (PeekMessageW(&pending, window, WM_LIVE_MEDIA_EVENT, WM_LIVE_MEDIA_EVENT, PM_REMOVE)) {
        FreeZegoEventRecord(pending.wParam, pending.lParam);
    }
}

}  // namespace

// Created without the visible style, so it does not appear on the screen. The caller owns the
// handle.
HWND CreateTileWindow() {
    return CreateWindowExW(0, WindowClass(L"KesZegoTile", &DefWindowProcW), L"tile", 0, 0, 0, 424, 240,
                           nullptr, nullptr, nullptr, nullptr);
}

CZegoEventWindow::CZegoEventWindow() : kestest::CLineWindow(&WriteZegoEvent, &FreeQueuedEvents) {}
