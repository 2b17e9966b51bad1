#include "CDeviceLogic.h"

#include "CMediaEngineHolder.h"
#include "Loglane.h"

CDeviceLogic::CDeviceLogic() = default;

CDeviceLogic::~CDeviceLogic() = default;

void CDeviceLogic::OpenCamera(bool open) {
    CMediaEngineHolder::GetInstance()->EnableLocalVideo(open);
}

void CDeviceLogic::OpenMicrophone(bool open) {
    CMediaEngineHolder::GetInstance()->EnableLocalAudio(open);
}

void CDeviceLogic::CaptureScreen(bool start, bool /*byWindow*/, const RECT* /*rect*/, HWND /*window*/) {
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    if (holder->IsScreenSharing() != 0 && !start) {
        holder->StopScreenShare();
        return;
    }
    // Starting a share needs a media engine that can capture; none exists
    // at this stage of the lesson.
}

void CDeviceLogic::Init() {
    DisablePowerSaving();
}

void CDeviceLogic::ResetDevices() {
    CMediaEngineHolder::GetInstance()->MuteLocalVideo(false);
    OpenMicrophone(true);
    CaptureScreen(false, false, nullptr, nullptr);
    RestorePowerSaving();
}

void CDeviceLogic::DisablePowerSaving() {
    BOOL active = FALSE;
    if (SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) {
        m_savedScreenSaverActive = active;
    }
    // Off for this session only: the user's profile keeps its setting.
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    Loglane::InfoLog("CDeviceLogic::DisablePowerSaving()");
}

void CDeviceLogic::RestorePowerSaving() {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(m_savedScreenSaverActive), nullptr,
                          SPIF_SENDCHANGE);
    SetThreadExecutionState(ES_CONTINUOUS);
    Loglane::InfoLog("CDeviceLogic::RestorePowerSaving()");
}
