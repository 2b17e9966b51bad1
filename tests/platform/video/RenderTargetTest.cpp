// A video view inside a shown window: frames handed over on another thread
// appear in it scaled by the render mode; a minimised window draws nothing
// until it is restored; bad frames are dropped and counted; a window that
// goes while its frame is on the way is never drawn; messages posted to the
// window's thread while it is busy drawing are not held back one per draw.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "CCaptureSink.h"
#include "CVideoRenderTarget.h"
#include "DrawnWindows.h"
#include "WindowThread.h"

using namespace KesVideo;
using namespace KesDrawnTesting;

namespace {

constexpr uint32_t kGreen = 0x00C000, kRed = 0xE00000, kBlue = 0x0000E0, kBlack = 0x000000;

// A frame of three upright stripes: green, red (twice as wide), blue.
std::vector<uint8_t> Stripes(int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t color = x < width / 4 ? kGreen : x < width * 3 / 4 ? kRed : kBlue;
            uint8_t* pixel = &rgb[(size_t(y) * width + x) * 3];
            pixel[0] = uint8_t(color >> 16);
            pixel[1] = uint8_t(color >> 8);
            pixel[2] = uint8_t(color);
        }
    }
    return rgb;
}

// Hands one frame over from a thread of its own, as an SDK's media thread does.
void DeliverFromThread(HWND view, const VideoFrameRef& frame) {
    std::thread sdk([&] { CVideoRenderTarget::Deliver(view, frame); });
    sdk.join();
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
            return false;
        }
    }
    return true;
}

// A top-level window with a video view (a child window) inside it.
class RenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
        top = CreateTestWindow(&handler, L"video", nullptr, WS_POPUP);
        SetWindowPos(top, nullptr, 30, 30, 200, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
        view = CreateTestWindow(&handler, L"view", top, WS_CHILD | WS_VISIBLE);
        SetWindowPos(view, nullptr, 20, 10, 160, 80, SWP_NOZORDER);
        ASSERT_TRUE(WaitShown(top));
    }
    void TearDown() override {
        if (IsWindow(top)) {
            DestroyWindow(top);
        }
        PumpUntil([] { return false; }, 50);
    }

    // A pixel of the view as the X server shows it (0xRRGGBB).
    uint32_t ScreenPixel(int vx, int vy) { return XPixel(top, 20 + vx, 10 + vy); }
    bool ShowsAt(int vx, int vy, uint32_t color) {
        return PumpUntil([&] { return Near(ScreenPixel(vx, vy), color); }, 10000);
    }
    uint64_t Drawn() { return CVideoRenderTarget::Stats(view).drawn; }

    WindowHandler handler;
    HWND top = nullptr;
    HWND view = nullptr;
};

TEST_F(RenderTargetTest, TheRenderModeScalesTheFrameIntoTheView) {
    // A 4:1 frame in a 2:1 view: fit keeps it whole with bars above and
    // below; crop fills the view with its middle half.
    struct Case {
        EVideoScale scale;
        uint32_t left, top;
    } cases[] = {{VIDEO_SCALE_FIT, kGreen, kBlack}, {VIDEO_SCALE_CROP, kRed, kRed}};
    const std::vector<uint8_t> rgb = Stripes(160, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CVideoRenderTarget::SetScale(view, c.scale);
        const uint64_t before = Drawn();
        DeliverFromThread(view, VideoFrameRef::Rgb24(160, 40, rgb.data(), rgb.size()));
        ASSERT_TRUE(PumpUntil([&] { return Drawn() > before; }));
        EXPECT_TRUE(ShowsAt(10, 40, c.left));
        EXPECT_TRUE(ShowsAt(80, 4, c.top));
        EXPECT_EQ(CVideoRenderTarget::Stats(view).width, 160);
    }
}

TEST_F(RenderTargetTest, AMinimisedWindowDrawsNothingUntilRestored) {
    Loglane::CCaptureSink log;
    const std::vector<uint8_t> rgb = Stripes(64, 48);
    const VideoFrameRef frame = VideoFrameRef::Rgb24(64, 48, rgb.data(), rgb.size());
    DeliverFromThread(view, frame);
    ASSERT_TRUE(PumpUntil([&] { return Drawn() == 1; }));

    // A frame on its way to the window's thread when the window goes is
    // not drawn either: the count told at the stop stays true.
    DeliverFromThread(view, frame);
    ShowWindow(top, SW_MINIMIZE);
    for (int k = 0; k < 5; ++k) {
        DeliverFromThread(view, frame);
    }
    // Whatever the loop still had to do, it draws none of them.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Drawn(), 1u);
    EXPECT_EQ(CVideoRenderTarget::Stats(view).received, 7u);

    ShowWindow(top, SW_RESTORE);
    ASSERT_TRUE(WaitShown(top));
    DeliverFromThread(view, frame);
    EXPECT_TRUE(PumpUntil([&] { return Drawn() == 2; }));
    // The log tells another process when the window stopped and started
    // again, with its counts.
    char stops[160], again[160];
    snprintf(stops, sizeof(stops),
             "video: window %p stops drawing, hidden or minimised (1 of 3 frames drawn)",
             static_cast<void*>(view));
    snprintf(again, sizeof(again), "video: window %p draws again (1 of 8 frames drawn)",
             static_cast<void*>(view));
    EXPECT_TRUE(log.Contains(stops));
    EXPECT_TRUE(log.Contains(again));
}

TEST_F(RenderTargetTest, BadFramesAreDroppedCountedAndLoggedOnceASecond) {
    Loglane::CCaptureSink log;
    const std::vector<uint8_t> rgb = Stripes(32, 32);
    VideoFrameRef shortRows = VideoFrameRef::Rgb24(32, 32, rgb.data(), rgb.size());
    shortRows.stride = 32 * 3 - 1;
    VideoFrameRef cut = VideoFrameRef::Rgb24(32, 32, rgb.data(), rgb.size() - 1);
    VideoFrameRef unknown = VideoFrameRef::Rgb24(32, 32, rgb.data(), rgb.size());
    unknown.pixels = 7;
    VideoFrameRef huge = VideoFrameRef::Rgb24(100000, 1, rgb.data(), rgb.size());
    VideoFrameRef empty = VideoFrameRef::Rgb24(0, 32, rgb.data(), rgb.size());
    VideoFrameRef wide = VideoFrameRef::Rgb24(32, 32, rgb.data(), rgb.size());
    wide.pixels = VIDEO_PIXELS_BGRX32;  // four bytes a pixel: more than there are
    for (const VideoFrameRef& bad : {shortRows, cut, unknown, huge, empty, wide}) {
        DeliverFromThread(view, bad);
    }
    PumpUntil([] { return false; }, 100);
    const VideoTargetStats stats = CVideoRenderTarget::Stats(view);
    EXPECT_EQ(stats.dropped, 6u);
    EXPECT_EQ(stats.drawn, 0u);
    int lines = 0;
    for (const std::string& line : log.Lines()) {
        lines += line.find("bad frame") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    // A good frame after them still shows.
    DeliverFromThread(view, VideoFrameRef::Rgb24(32, 32, rgb.data(), rgb.size()));
    EXPECT_TRUE(PumpUntil([&] { return Drawn() == 1; }));
}

TEST_F(RenderTargetTest, AViewDestroyedWithAFrameOnItsWayDrawsNothing) {
    const std::vector<uint8_t> rgb = Stripes(64, 48);
    DeliverFromThread(view, VideoFrameRef::Rgb24(64, 48, rgb.data(), rgb.size()));
    DestroyWindow(view);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Drawn(), 0u);
    // Frames that still come for the gone view are only counted.
    DeliverFromThread(view, VideoFrameRef::Rgb24(64, 48, rgb.data(), rgb.size()));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(Drawn(), 0u);
}

TEST_F(RenderTargetTest, MessagesPostedWhileTheThreadDrawsAreNotHeldBackOneDrawEach) {
    // Frames stream in from an SDK thread, and the loop's other work is
    // slow (a draw that waits on a busy X server, 4 ms each here). Messages
    // posted meanwhile are taken in a share of the thread's time after such
    // work, not one per turn of GLib's work.
    std::atomic<bool> streaming{true};
    const std::vector<uint8_t> rgb = Stripes(160, 80);
    std::thread sdk([&] {
        while (streaming) {
            CVideoRenderTarget::Deliver(view, VideoFrameRef::Rgb24(160, 80, rgb.data(), rgb.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int runs = 0;
    const guint slow = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
            while (std::chrono::steady_clock::now() < until) {
            }
            return G_SOURCE_CONTINUE;
        },
        &runs, nullptr);
    const bool started = PumpUntil([&] { return Drawn() > 0 && runs > 0; });

    constexpr int kMessages = 40;
    int handled = 0;
    handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER + 7) {
            ++handled;
            return 0;
        }
        return std::nullopt;
    };
    const int runsBefore = runs;
    for (int k = 0; k < kMessages; ++k) {
        PostMessageW(top, WM_USER + 7, 0, 0);
    }
    const bool drained = PumpUntil([&] { return handled == kMessages; });
    const int runsDuring = runs - runsBefore;
    g_source_remove(slow);
    handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    streaming = false;
    sdk.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(drained);
    // One message per turn would take at least two runs of the slow work
    // each (a turn runs it for 8 ms).
    EXPECT_LT(runsDuring, kMessages / 2) << runsDuring << " runs of the slow work";
}

}  // namespace
