// The screen-capture module: it grabs a window or a screen rectangle (the
// whole screen when no target is set) on a thread of its own, at the set
// rate, and hands each picture to the registered notification in pixel
// format 4 (BGRA, one plane) or 1 (I420, three planes).
#pragma once

#include <cstdint>

struct ZegoScreenCaptureVideoCaptureFormat {
    int width;
    int height;
    int strides[4];
    int rotation;
    int video_pixel_format;
};

typedef void (*zego_screencapture_captured_frame_available_notify_func)(
    const char* data, uint32_t length, const ZegoScreenCaptureVideoCaptureFormat* format,
    uint64_t referenceTime, uint32_t referenceTimeScale, void* userData);

// The module writes "ZegoScreenCapture.log" into `folder` (levels above 3
// add each frame).
void zego_screencapture_set_log_level(int level, const char* folder);
void zego_screencapture_reg_captured_frame_available_notify(
    zego_screencapture_captured_frame_available_notify_func notify, void* userData);
int zego_screencapture_init();
// Stops a running capture (its thread is joined) and forgets the settings.
int zego_screencapture_uninit();
// 1 to 30 frames per second; other values are refused (0).
int zego_screencapture_set_fps(int fps);
void zego_screencapture_set_cursor_visible(int visible);
void zego_screencapture_enable_click_animation(int enable);
// 1 (I420) or 4 (BGRA); other values are refused (0).
int zego_screencapture_set_capture_video_pixel_format(int format);
// A window (its rectangle at each frame) or a screen rectangle; either one
// replaces the other.
int zego_screencapture_set_target_window(void* window);
int zego_screencapture_set_target_rect(const char* screen, int left, int top, int width, int height);
// Starts the module's thread; 0 before zego_screencapture_init.
int zego_screencapture_start_capture();
// Stops it and joins it: no frame is delivered after it returns.
void zego_screencapture_stop_capture();
