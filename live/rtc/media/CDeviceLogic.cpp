/*
 * Turns the lesson's device commands into calls on the process-wide media engine holder, and keeps
 * the machine awake while the lesson runs. Init switches the screen saver and sleep off, and
 * ResetDevices returns camera sending, microphone, screen share and power saving to their normal
 * state; the destructor restores power saving if no reset did. CaptureScreen works out source and
 * size before it starts a share. Maximum share size and live window are read from the data center
 * on each use, and both it and the control center may be absent.
 */
#include "CDeviceLogic.h"

#include <utility>

#include "CDataCenter.h"
#include "CMediaEngineHolder.h"
#include "InProcessMessages.h"
#include "Loglane.h"
#include "SControlCenter.h"

namespace {

// Used in two cases: no valid maximum from the data center, and a capture area without a usable
// size.
constexpr int kDefaultShareWidth = 1280;
constexpr int kDefaultShareHeight = 720;

}  // namespace

CDeviceLogic::CDeviceLogic() = default;

CDeviceLogic::~CDeviceLogic() {
    // A session that ends without its reset (a start-up stopped early) still
    // gives the user back the screen saver and the machine's sleep.
    if (m_powerSavingDisabled) {
        RestorePowerSaving();
    }
}

void CDeviceLogic::OpenCamera(bool open) {
    CMediaEngineHolder::GetInstance()->EnableLocalVideo(open);
}

void CDeviceLogic::OpenMicrophone(bool open) {
    CMediaEngineHolder::GetInstance()->EnableLocalAudio(open);
}

void CDeviceLogic::ShowRemoteVideo(uint32_t uid, bool show) {
    CMediaEngineHolder::GetInstance()->EnableRemoteVideo(uid, show);
}

void CDeviceLogic::EnableLoopbackRecording(bool enable) {
    CMediaEngineHolder::GetInstance()->EnableLoopbackRecording(enable);
}

// Starts or stops the share according to the current state. Stopping without a share does nothing,
// and starting during a share leaves the running one unchanged, so a new source needs a stop
// first. The rect and window arguments may be null; m_captureRect and m_captureWnd then stand in.
void CDeviceLogic::CaptureScreen(bool start, bool byWindow, const RECT* rect, HWND window) {
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    bool sharing = holder->IsScreenSharing() != 0;
    if (sharing && !start) {
        holder->StopScreenShare();
        return;
    }
    if (!start || sharing) {
        return;
    }
    HWND target = nullptr;
    bool byScreenRegion = false;
    const RECT* region = nullptr;
    RECT capture = {0, 0, 0, 0};
    if (byWindow) {
        target = window != nullptr ? window : m_captureWnd;
        if (rect != nullptr) {
            capture = *rect;
            region = rect;
            byScreenRegion = true;
        } else if (target != nullptr) {
            // The rectangle serves the size calculation alone: region stays null, so the window is
            // shared as a whole.
            GetWindowRect(target, &capture);
        }
        Loglane::InfoLog("CDeviceLogic::CaptureScreen, capture window(hwnd:%d, l:%d, t:%d, w:%d, h:%d)",
                         static_cast<int>(reinterpret_cast<intptr_t>(target)), capture.left, capture.top,
                         capture.right - capture.left, capture.bottom - capture.top);
    } else {
        byScreenRegion = true;
        capture = rect != nullptr ? *rect : m_captureRect;
        // Points to a local variable, so it is valid only until this method returns.
        region = &capture;
        Loglane::InfoLog("CDeviceLogic::CaptureScreen, capture screen(l:%d, t:%d, w:%d, h:%d)", capture.left,
                         capture.top, capture.right - capture.left, capture.bottom - capture.top);
    }

    int maxWidth = 0, maxHeight = 0;
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetDataCenter() != nullptr) {
        maxWidth = center->GetDataCenter()->GetMaxScreenShareWidth();
        maxHeight = center->GetDataCenter()->GetMaxScreenShareHeight();
    }
    // One invalid side discards both, so a configured width is never paired with a default height.
    if (maxWidth < 1 || maxHeight < 1) {
        maxWidth = kDefaultShareWidth;
        maxHeight = kDefaultShareHeight;
    }
    int width = capture.right - capture.left;
    int height = capture.bottom - capture.top;
    // Also covers a window capture without rectangle or window, where the capture is still all
    // zeros.
    if (width < 1 || height < 1) {
        width = kDefaultShareWidth;
        height = kDefaultShareHeight;
    }
    // One size or the other, never mixed, and no aspect adjustment.
    int64_t area = static_cast<int64_t>(width) * height;
    // The products are 64-bit because large sides could overflow int. With a 1280x720 limit
    // (921600), 1920x1080 (2073600) becomes 1280x720, while 800x600 (480000) stays as it is. A
    // 3000x200 strip (600000) also stays, though it is wider than the limit, because the area
    // decides.
    int64_t maxArea = static_cast<int64_t>(maxWidth) * maxHeight;
    int targetWidth = area < maxArea ? width : maxWidth;
    int targetHeight = area < maxArea ? height : maxHeight;
    const int bitrate = 0;
    Loglane::InfoLog("CDeviceLogic::CaptureScreen, target param(w:%d, h:%d, bitrate:%d)", targetWidth,
                     targetHeight, bitrate);
    holder->StartScreenShare(target, 15, region, true, byScreenRegion, bitrate, targetWidth, targetHeight);
}

void CDeviceLogic::Init() {
    DisablePowerSaving();
}

// Safe to call without a running share, as CaptureScreen then returns at once. Restoring power
// saving also clears the flag, so the destructor does not repeat it.
void CDeviceLogic::ResetDevices() {
    CMediaEngineHolder::GetInstance()->MuteLocalVideo(false);
    OpenMicrophone(true);
    CaptureScreen(false, false, nullptr, nullptr);
    RestorePowerSaving();
}

// Reports a result code in `first` and an optional text in `second` to the live window. The caller
// gives up the text in every case and must not use it afterwards.
void CDeviceLogic::PostToLiveWnd(intptr_t first, intptr_t second) {
    HWND live = nullptr;
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetDataCenter() != nullptr) {
        live = center->GetDataCenter()->GetMainHwnd();
    }
    // The text in `second` is 1032's record from here on: posted with the
    // code, or freed when there is no window to take it. A success carries
    // no text.
    auto text = KESTRIN::TakeRecord<WM_LIVE_CLASS_INFO_RESULT>(static_cast<WPARAM>(first),
                                                               static_cast<LPARAM>(second));
    if (text == nullptr) {
        if (live != nullptr) {
            PostMessageW(live, WM_LIVE_CLASS_INFO_RESULT, static_cast<WPARAM>(first), 0);
        }
        return;
    }
    KESTRIN::PostRecord<WM_LIVE_CLASS_INFO_RESULT>(live, std::move(text), static_cast<uintptr_t>(first));
}

// Must be paired with RestorePowerSaving before it runs again: a second call would read back the
// FALSE set here and save that as the user's setting.
void CDeviceLogic::DisablePowerSaving() {
    BOOL active = FALSE;
    // If the query fails, the saved value keeps what it held before.
    if (SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) {
        m_savedScreenSaverActive = active;
    }
    // Off for this session only: the user's profile keeps its setting.
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
    // ES_CONTINUOUS makes the request last until the same thread changes it, so the restore has to
    // run on the thread that called this.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    m_powerSavingDisabled = true;
    Loglane::InfoLog("CDeviceLogic::DisablePowerSaving()");
}

void CDeviceLogic::RestorePowerSaving() {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(m_savedScreenSaverActive), nullptr,
                          SPIF_SENDCHANGE);
    // ES_CONTINUOUS alone withdraws the system and display requests.
    SetThreadExecutionState(ES_CONTINUOUS);
    m_powerSavingDisabled = false;
    Loglane::InfoLog("CDeviceLogic::RestorePowerSaving()");
}
