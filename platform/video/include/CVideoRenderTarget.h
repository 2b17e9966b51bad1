// The window that a media SDK's view names (a video canvas, a played
// stream's view, the local preview) as a render target: it takes the latest
// decoded frame on the SDK's thread, converts it once to the screen's pixel
// format there, and the window's thread draws it scaled by the view's render
// mode at the rate frames arrive. A hidden or minimised window draws and
// converts nothing. Headless, frames are counted and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace KesVideo {

// How a frame fills a window of another shape.
enum EVideoScale {
    VIDEO_SCALE_CROP = 1,  // fill the window, cut what is outside
    VIDEO_SCALE_FIT = 2,   // the whole frame, bars where it does not reach
};

enum EVideoPixels {
    VIDEO_PIXELS_RGB24 = 0,   // R, G, B bytes
    VIDEO_PIXELS_BGRX32 = 1,  // B, G, R, unused
};

// A frame as the SDK hands it over: the pixels are only read during the call.
struct VideoFrameRef {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
    int pixels = VIDEO_PIXELS_RGB24;
    const uint8_t* data = nullptr;
    size_t size = 0;  // bytes at `data`

    // Tightly packed RGB rows, as the SDKs' decoders give them.
    static VideoFrameRef Rgb24(int width, int height, const uint8_t* data, size_t size) {
        VideoFrameRef frame;
        frame.width = width;
        frame.height = height;
        frame.stride = width * 3;
        frame.pixels = VIDEO_PIXELS_RGB24;
        frame.data = data;
        frame.size = size;
        return frame;
    }
};

struct VideoTargetStats {
    uint64_t received = 0;  // frames handed to the target
    uint64_t drawn = 0;     // frames that reached the window's screen
    uint64_t dropped = 0;   // frames refused: size, stride or format wrong
    int width = 0;          // the last frame drawn
    int height = 0;
};

class CVideoRenderTarget {
public:
    // The render mode of the SDK call that named the window.
    static void SetScale(const void* window, EVideoScale scale);
    // A decoded frame for the window, from the SDK's thread.
    static void Deliver(const void* window, const VideoFrameRef& frame);
    static VideoTargetStats Stats(const void* window);
    // Waits (real time) until `done` holds for the window's counts.
    static bool WaitFor(const void* window, const std::function<bool(const VideoTargetStats&)>& done,
                        int boundMs = 10000);
};

}  // namespace KesVideo
