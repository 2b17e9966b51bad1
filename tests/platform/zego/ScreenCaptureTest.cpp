// The screen-capture module: its thread delivers the target's picture at
// the set rate in the set pixel format and is joined at stop.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ZegoScreenCapture.h"

namespace {

struct Frames {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<ZegoScreenCaptureVideoCaptureFormat> formats;
    std::vector<uint32_t> lengths;

    static void Notify(const char* data, uint32_t length, const ZegoScreenCaptureVideoCaptureFormat* format,
                       uint64_t, uint32_t scale, void* user) {
        auto* self = static_cast<Frames*>(user);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(scale, 1000u);
        std::lock_guard<std::mutex> guard(self->lock);
        self->formats.push_back(*format);
        self->lengths.push_back(length);
        self->changed.notify_all();
    }
    bool WaitCount(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(15), [&] { return formats.size() >= count; });
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return formats.size();
    }
};

TEST(ScreenCaptureModule, DeliversTheTargetInEitherPixelFormatUntilStopped) {
    Frames frames;
    zego_screencapture_reg_captured_frame_available_notify(&Frames::Notify, &frames);
    EXPECT_EQ(zego_screencapture_start_capture(), 0);  // before init
    ASSERT_EQ(zego_screencapture_init(), 1);
    EXPECT_EQ(zego_screencapture_set_fps(0), 0);
    EXPECT_EQ(zego_screencapture_set_fps(30), 1);
    EXPECT_EQ(zego_screencapture_set_capture_video_pixel_format(2), 0);

    struct Case {
        int format;
        uint32_t length;
        int strides[3];
    } cases[] = {
        {4, 101 * 51 * 4, {404, 0, 0}},
        {1, 101 * 51 + 51 * 26 * 2, {101, 51, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(zego_screencapture_set_capture_video_pixel_format(c.format), 1);
        ASSERT_EQ(zego_screencapture_set_target_rect("", 10, 20, 101, 51), 1);
        size_t before = frames.Count();
        ASSERT_EQ(zego_screencapture_start_capture(), 1);
        ASSERT_TRUE(frames.WaitCount(before + 2));
        zego_screencapture_stop_capture();
        size_t stopped = frames.Count();
        std::lock_guard<std::mutex> guard(frames.lock);
        const ZegoScreenCaptureVideoCaptureFormat& format = frames.formats.back();
        EXPECT_EQ(format.width, 101);
        EXPECT_EQ(format.height, 51);
        EXPECT_EQ(format.video_pixel_format, c.format);
        EXPECT_EQ(frames.lengths.back(), c.length);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(format.strides[i], c.strides[i]);
        }
        EXPECT_EQ(frames.formats.size(), stopped);  // nothing after the stop returned
    }
    // No target: the whole screen.
    ASSERT_EQ(zego_screencapture_uninit(), 1);
    ASSERT_EQ(zego_screencapture_init(), 1);
    ASSERT_EQ(zego_screencapture_set_capture_video_pixel_format(4), 1);
    size_t before = frames.Count();
    ASSERT_EQ(zego_screencapture_start_capture(), 1);
    ASSERT_TRUE(frames.WaitCount(before + 1));
    zego_screencapture_stop_capture();
    {
        std::lock_guard<std::mutex> guard(frames.lock);
        EXPECT_EQ(frames.formats.back().width, 1920);
        EXPECT_EQ(frames.formats.back().height, 1080);
    }
    zego_screencapture_uninit();
    zego_screencapture_reg_captured_frame_available_notify(nullptr, nullptr);
}

}  // namespace
