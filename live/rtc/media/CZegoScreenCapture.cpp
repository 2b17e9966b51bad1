#include "CZegoScreenCapture.h"

#include <cstdlib>

#include "CAppPaths.h"
#include "StringHelper.h"
#include "ZegoExternalCaptureFactory.h"
#include "ZegoLiveRoom.h"

using namespace ZEGO;

void CZegoScreenCapture::Init() {
    m_factory = new ZegoExternalCaptureFactory();
    VCAP::SetVideoCaptureFactory(m_factory, AV::PUBLISH_CHN_AUX);
    zego_external_audio_device_set_audio_src_for_auxiliary_publish_channel(0);
    std::string logs = UnicodeToUtf8(CAppPaths::GetInstance().GetLogsDir());
    zego_screencapture_set_log_level(3, logs.c_str());
    zego_screencapture_reg_captured_frame_available_notify(&CZegoScreenCapture::OnFrameAvailable, this);
    zego_screencapture_init();
    zego_screencapture_set_fps(15);
    zego_screencapture_set_cursor_visible(1);
    zego_screencapture_enable_click_animation(1);
    zego_screencapture_set_capture_video_pixel_format(4);
    m_capturing = 0;
}

int32_t CZegoScreenCapture::Start(HWND window, const RECT* region, bool /*enable*/, int32_t /*bitrate*/,
                                  int32_t targetWidth, int32_t targetHeight, const std::string& streamId) {
    int width = 0, height = 0;
    if (region != nullptr) {
        width = std::abs(region->right - region->left);
        height = std::abs(region->bottom - region->top);
    } else {
        RECT rect = {0, 0, 0, 0};
        if (GetWindowRect(window, &rect)) {
            width = rect.right - rect.left;
            height = rect.bottom - rect.top;
        }
    }
    m_capturing = 1;
    if (window != nullptr) {
        zego_screencapture_set_target_window(window);
    } else if (region != nullptr) {
        zego_screencapture_set_target_rect("", region->left, region->top, width, height);
    }
    LIVEROOM::EnableMixSystemPlayout(true);
    zego_screencapture_start_capture();
    LIVEROOM::SetVideoCaptureResolution(width, height, AV::PUBLISH_CHN_AUX);
    LIVEROOM::SetVideoEncodeResolution(targetWidth, targetHeight, AV::PUBLISH_CHN_AUX);
    LIVEROOM::SetVideoFPS(15, AV::PUBLISH_CHN_AUX);
    LIVEROOM::SetVideoBitrate(1130000, AV::PUBLISH_CHN_AUX);
    int32_t result = LIVEROOM::StartPublishing2("", streamId.c_str(), 0, "", AV::PUBLISH_CHN_AUX) ? 1 : 0;
    LIVEROOM::SetPublishStreamExtraInfo("shared", AV::PUBLISH_CHN_MAIN);
    return result;
}

void CZegoScreenCapture::StopCapture() {
    LIVEROOM::EnableMixSystemPlayout(false);
    zego_screencapture_stop_capture();
}

void CZegoScreenCapture::Uninit() {
    zego_screencapture_uninit();
}

void CZegoScreenCapture::SetTargetWindow(HWND window) {
    zego_screencapture_set_target_window(window);
}

void CZegoScreenCapture::OnFrameAvailable(const char* data, uint32_t length,
                                          const ZegoScreenCaptureVideoCaptureFormat* format,
                                          uint64_t referenceTime, uint32_t referenceTimeScale,
                                          void* userData) {
    auto* self = static_cast<CZegoScreenCapture*>(userData);
    if (self == nullptr || self->m_factory == nullptr || format == nullptr) {
        return;
    }
    AVE::VideoCaptureFormat frameFormat;
    frameFormat.width = format->width;
    frameFormat.height = format->height;
    if (format->video_pixel_format == 1) {
        for (int i = 0; i < 3; ++i) {
            frameFormat.strides[i] = format->strides[i];
        }
    } else {
        frameFormat.strides[0] = format->strides[0];
    }
    frameFormat.rotation = format->rotation;
    frameFormat.pixel_format = static_cast<AVE::VideoPixelFormat>(format->video_pixel_format);
    self->m_factory->DeliverFrame(data, static_cast<int>(length), frameFormat, referenceTime,
                                  referenceTimeScale);
}
