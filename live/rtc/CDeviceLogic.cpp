#include "CDeviceLogic.h"

#include "CMediaEngineHolder.h"
#include "Loglane.h"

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
    m_powerSavingDisabled = true;
    Loglane::InfoLog("CDeviceLogic::DisablePowerSaving()");
}

void CDeviceLogic::RestorePowerSaving() {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(m_savedScreenSaverActive), nullptr,
                          SPIF_SENDCHANGE);
    SetThreadExecutionState(ES_CONTINUOUS);
    m_powerSavingDisabled = false;
    Loglane::InfoLog("CDeviceLogic::RestorePowerSaving()");
}
