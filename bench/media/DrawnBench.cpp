// (c) The drawn path: nine remote users at 15 fps, 320 x 240 JPEG frames,
// decoded on a media thread and handed to nine video views (render targets)
// in one window on a private virtual display, as the live window's column
// and main area show them. Reported: frames drawn per frame received
// (target at least 0.98), the window thread's busy share of one core (target
// under 25 %), and the process's CPU against a bare cairo program that
// decodes the same JPEGs and draws them scaled into nine surfaces at the
// same pace (ratio target at most 1.3).
#include <sys/resource.h>
#include <turbojpeg.h>

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "CVideoRenderTarget.h"
#include "DrawnWindows.h"
#include "VideoFrames.h"
#include "WindowThread.h"

using namespace KesRtcNet;

namespace {

constexpr int kUsers = 9;
constexpr int kFps = 15;
constexpr int kWidth = 320, kHeight = 240;
constexpr int kSeconds = 10;
constexpr int kTileWidth = 420, kTileHeight = 236;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// One second of frames per user, as the senders encode them.
std::vector<std::vector<std::string>> Frames() {
    std::vector<std::vector<std::string>> frames(kUsers);
    for (int user = 0; user < kUsers; ++user) {
        for (int i = 0; i < kFps; ++i) {
            const uint32_t id = 30001 + user;
            frames[user].push_back(
                EncodeFrame(DrawCameraPicture(kWidth, kHeight, id, i, "user " + std::to_string(user)), id,
                            VIDEO_KIND_CAMERA, i));
        }
    }
    return frames;
}

// Calls `frame(user, index)` for every user at kFps for kSeconds, paced on
// the steady clock, on the calling thread (the media thread).
template <typename Frame>
void Pace(Frame frame) {
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kFps * kSeconds; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * tick / kFps));
        for (int user = 0; user < kUsers; ++user) {
            frame(user, tick % kFps);
        }
    }
}

struct DrawnResult {
    uint64_t received = 0;
    uint64_t drawn = 0;
    double uiBusy = 0;
    double cpu = 0;
};

DrawnResult RunDrawn(const std::vector<std::vector<std::string>>& frames) {
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND top = CreateTestWindow(&handler, L"drawn bench", nullptr, WS_POPUP);
    SetWindowPos(top, nullptr, 0, 0, kTileWidth * 3, kTileHeight * 3, SWP_NOZORDER | SWP_SHOWWINDOW);
    std::vector<HWND> views;
    for (int user = 0; user < kUsers; ++user) {
        HWND view = CreateTestWindow(&handler, L"view", top, WS_CHILD | WS_VISIBLE);
        SetWindowPos(view, nullptr, (user % 3) * kTileWidth, (user / 3) * kTileHeight, kTileWidth,
                     kTileHeight, SWP_NOZORDER);
        KesVideo::CVideoRenderTarget::SetScale(view, KesVideo::VIDEO_SCALE_FIT);
        views.push_back(view);
    }
    KesDrawnTesting::WaitShown(top);
    DrawnResult result;
    std::vector<uint64_t> drawnBefore;
    for (HWND view : views) {
        drawnBefore.push_back(KesVideo::CVideoRenderTarget::Stats(view).drawn);
    }
    std::atomic<bool> done{false};
    std::atomic<uint64_t> received{0};
    const double cpuStart = ProcessCpuSeconds();
    const double uiStart = ThreadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    std::thread media([&] {
        Pace([&](int user, int index) {
            DecodedFrame decoded;
            if (DecodeFrame(frames[user][index], decoded)) {
                KesVideo::CVideoRenderTarget::Deliver(
                    views[user],
                    KesVideo::VideoFrameRef::Rgb24(decoded.picture.width, decoded.picture.height,
                                                   decoded.picture.rgb.data(), decoded.picture.rgb.size()));
                ++received;
            }
        });
        done = true;
    });
    KesDrawnTesting::PumpUntil([&] { return done.load(); }, (kSeconds + 30) * 1000);
    media.join();
    // The last frames handed over are drawn at the display's next frame.
    KesDrawnTesting::PumpUntil([] { return false; }, 100);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    result.uiBusy = (ThreadCpuSeconds() - uiStart) / wall;
    result.cpu = ProcessCpuSeconds() - cpuStart;
    result.received = received;
    for (int user = 0; user < kUsers; ++user) {
        result.drawn += KesVideo::CVideoRenderTarget::Stats(views[user]).drawn - drawnBefore[user];
    }
    DestroyWindow(top);
    return result;
}

// The floor: the same JPEGs decoded and drawn scaled with cairo straight into
// nine image surfaces, nothing else.
double RunBareCairo(const std::vector<std::vector<std::string>>& frames) {
    tjhandle decoder = tjInitDecompress();
    std::vector<cairo_surface_t*> tiles;
    for (int user = 0; user < kUsers; ++user) {
        tiles.push_back(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kTileWidth, kTileHeight));
    }
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    const double cpuStart = ProcessCpuSeconds();
    Pace([&](int user, int index) {
        const std::string& payload = frames[user][index];
        constexpr size_t kHeader = 24;
        if (tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(payload.data()) + kHeader,
                          payload.size() - kHeader, reinterpret_cast<unsigned char*>(pixels.data()), kWidth,
                          0, kHeight, TJPF_BGRX, TJFLAG_FASTDCT) != 0) {
            return;
        }
        cairo_surface_t* frame = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
        cairo_t* cr = cairo_create(tiles[user]);
        const double scale = std::min(double(kTileWidth) / kWidth, double(kTileHeight) / kHeight);
        cairo_translate(cr, (kTileWidth - kWidth * scale) / 2, (kTileHeight - kHeight * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, frame, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(frame);
    });
    const double cpu = ProcessCpuSeconds() - cpuStart;
    for (cairo_surface_t* tile : tiles) {
        cairo_surface_destroy(tile);
    }
    tjDestroy(decoder);
    return cpu;
}

}  // namespace

int main() {
    const int display = KesDrawnTesting::StartPrivateDisplay();
    if (display < 0) {
        std::fprintf(stderr, "media_drawn_bench: the virtual display did not start\n");
        return 1;
    }
    const std::vector<std::vector<std::string>> frames = Frames();
    const DrawnResult drawn = RunDrawn(frames);
    const double bare = RunBareCairo(frames);
    KesDrawnTesting::StopPrivateDisplay(display);
    const double ratio = drawn.received > 0 ? double(drawn.drawn) / drawn.received : 0;
    std::printf("drawn path: %d users x %d fps, %dx%d into %dx%d tiles, %d s\n", kUsers, kFps, kWidth,
                kHeight, kTileWidth, kTileHeight, kSeconds);
    std::printf("  frames received %llu, drawn %llu: drawn/received %.3f (target >= 0.98)\n",
                static_cast<unsigned long long>(drawn.received), static_cast<unsigned long long>(drawn.drawn),
                ratio);
    std::printf("  window thread busy %.1f %% of one core (target < 25 %%)\n", drawn.uiBusy * 100);
    std::printf("  process CPU %.2f s against bare cairo %.2f s: ratio %.2f (target <= 1.3)\n", drawn.cpu,
                bare, bare > 0 ? drawn.cpu / bare : 0);
    return 0;
}
