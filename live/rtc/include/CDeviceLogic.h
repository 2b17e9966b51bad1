// The live client's switchboard for local devices: camera, microphone,
// remote videos, loopback recording and the screen share through the media
// engine holder, and the power settings that keep the computer awake for
// the whole lesson and are put back at the end.
#pragma once

#include <windows.h>

#include <cstdint>

#include "LiveMessages.h"

class CDeviceLogic {
public:
    CDeviceLogic();
    ~CDeviceLogic();
    CDeviceLogic(const CDeviceLogic&) = delete;
    CDeviceLogic& operator=(const CDeviceLogic&) = delete;

    void OpenCamera(bool open);
    void OpenMicrophone(bool open);
    void ShowRemoteVideo(uint32_t uid, bool show);
    void EnableLoopbackRecording(bool enable);
    // Starts or stops the screen share: a window (the given one, or the
    // kept capture window), a region of it, or a screen region (the given
    // rectangle, or the kept capture rectangle). A second start while
    // sharing is ignored.
    void CaptureScreen(bool start, bool byWindow, const RECT* rect, HWND window);

    void SetCaptureWnd(HWND window) { m_captureWnd = window; }
    void SetCaptureRect(const RECT& rect) { m_captureRect = rect; }
    RECT GetCaptureRect() const { return m_captureRect; }

    // Start-up: no screen saver, system and display kept awake.
    void Init();
    // Shut-down: video unmuted, microphone open, share stopped, power
    // settings restored.
    void ResetDevices();
    // Message 1032 to the live window; a text in `second` belongs to the
    // receiver, which frees it (and so does this call when nobody takes it).
    void PostToLiveWnd(intptr_t first, intptr_t second);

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
