// The live client's switchboard for local devices: camera, microphone and
// screen share through the media engine holder, and the power settings that
// keep the computer awake for the whole lesson and are put back at the end.
#pragma once

#include <windows.h>

class CDeviceLogic {
public:
    CDeviceLogic();
    ~CDeviceLogic();
    CDeviceLogic(const CDeviceLogic&) = delete;
    CDeviceLogic& operator=(const CDeviceLogic&) = delete;

    void OpenCamera(bool open);
    void OpenMicrophone(bool open);
    // Starts or stops the screen share. Only stopping is possible until the
    // media engine can share.
    void CaptureScreen(bool start, bool byWindow, const RECT* rect, HWND window);

    void SetCaptureWnd(HWND window) { m_captureWnd = window; }
    void SetCaptureRect(const RECT& rect) { m_captureRect = rect; }
    RECT GetCaptureRect() const { return m_captureRect; }

    // Start-up: no screen saver, system and display kept awake.
    void Init();
    // Shut-down: camera and microphone back to their defaults, share
    // stopped, power settings restored.
    void ResetDevices();

    // The screen-saver setting read at start-up.
    int GetSavedScreenSaverActive() const { return m_savedScreenSaverActive; }

    void DisablePowerSaving();
    void RestorePowerSaving();

private:
    HWND m_captureWnd = nullptr;
    RECT m_captureRect = {0, 0, 0, 0};
    int m_savedScreenSaverActive = 0;
    bool m_powerSavingDisabled = false;
};
