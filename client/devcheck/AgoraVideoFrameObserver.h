// Feeds the own camera's pictures to face detection during the device
// check: every tenth captured picture, packed as I420 without row gaps, goes
// to the recognition library as "1.jpg" in the device-check folder until the
// face check has finished. One per process, registered with the engine's
// media interface when the first preview starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "IAgoraRtcEngine.h"

class AgoraVideoFrameObserver : public agora::media::IVideoFrameObserver {
public:
    AgoraVideoFrameObserver() = default;

    // The process's observer, made on first use, never destroyed before exit
    // (the capture thread may still hold it).
    static AgoraVideoFrameObserver* GetInstance();

    // Capture thread. Always true: the picture goes on unchanged.
    bool OnCaptureVideoFrame(VideoFrame& frame);

    bool onCaptureVideoFrame(VideoFrame& frame) override { return OnCaptureVideoFrame(frame); }
    bool onPreEncodeVideoFrame(VideoFrame&) override { return true; }
    bool onRenderVideoFrame(unsigned int, VideoFrame&) override { return true; }
    bool getSmoothRenderingEnabled() override { return false; }
    uint32_t getObservedFramePosition() override { return 3; }

    uint64_t GetFrameCounter() const { return m_frameCounter.load(); }

    // Tests: receives what would go to face detection (path, packed buffer,
    // quality, width, height) in place of the recognition library.
    using FaceSink = std::function<void(const char*, unsigned char*, int, int, int)>;
    static void SetFaceSinkForTesting(FaceSink sink);

private:
    std::atomic<uint64_t> m_frameCounter{0};
};
