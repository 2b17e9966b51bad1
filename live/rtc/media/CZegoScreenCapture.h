// The screen share over ZEGO: the screen-capture module grabs a window or a
// screen region and its frames reach the SDK's auxiliary channel through the
// external capture factory's device.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "ZegoScreenCapture.h"

class ZegoExternalCaptureFactory;

class CZegoScreenCapture {
public:
    CZegoScreenCapture() = default;

    void Init();
    // 1 when the SDK accepted the auxiliary publishing, else 0.
    int32_t Start(HWND window, const RECT* region, bool enable, int32_t bitrate, int32_t targetWidth,
                  int32_t targetHeight, const std::string& streamId);
    void StopCapture();
    int32_t IsCapturing() const { return m_capturing.load(); }
    void SetCapturing(int32_t flag) { m_capturing.store(flag); }
    void Uninit();
    void SetTargetWindow(HWND window);
    ZegoExternalCaptureFactory* GetFactory() const { return m_factory; }

    static void OnFrameAvailable(const char* data, uint32_t length,
                                 const ZegoScreenCaptureVideoCaptureFormat* format, uint64_t referenceTime,
                                 uint32_t referenceTimeScale, void* userData);

private:
    // Registered with the SDK: never deleted.
    ZegoExternalCaptureFactory* m_factory = nullptr;
    std::atomic<int32_t> m_capturing{0};
};
