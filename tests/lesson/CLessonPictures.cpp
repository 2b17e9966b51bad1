/*
 * Splits one wide X screen into side-by-side parts, each kPartWidth by kHeight, and turns what is
 * drawn there into pixels that can be checked. A part's index times kPartWidth gives its left
 * edge, and the display size, the work area in the facts file and the screen grab all rely on that
 * same layout. Grabs fill a ScreenPicture with 0xRRGGBB values, which can then be saved as PNG or
 * searched row by row for codes drawn between red ends. No state is kept here between calls, but a
 * display must be reachable before a grab can succeed.
 */
#include "CLessonPictures.h"

#include "DrawnWindows.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "VideoFrames.h"

// Last: Xlib's macros would change the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestest {

namespace {

// The limits are loose so that a red altered by scaling or video coding still counts: (200, 60,
// 50) passes, while (200, 120, 50) does not.
bool Red(uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 150 && g < 100 && b < 100;
}

// 0 black, 1 white, -1 neither (no code here).
int Bit(uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    const int luma = (r + g + b) / 3;
    // A wide spread between channels means a colour, not a grey. (200, 190, 180) has spread 20 and
    // luma 190, so it reads as 1; (250, 180, 180) has spread 70 and is refused.
    if (std::max({r, g, b}) - std::min({r, g, b}) > 50) {
        return -1;
    }
    return luma < 80 ? 0 : luma > 170 ? 1 : -1;
}

}  // namespace

int CLessonPictures::StartDisplay(int parts) {
    return KesDrawnTesting::StartPrivateDisplay(std::to_string(kPartWidth * parts) + "x" +
                                                std::to_string(kHeight) + "x24");
}

void CLessonPictures::StopDisplay(int pid) {
    KesDrawnTesting::StopPrivateDisplay(pid);
}

std::string CLessonPictures::FactsEnv(const std::string& folder, int part, int parts,
                                      const std::string& person) {
    const std::string path = folder + "/machine-" + std::to_string(part) + ".json";
    const int left = part * kPartWidth;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller gets the path. The work area holds edges, not a size: part 1 runs from
    // kPartWidth to 2 * kPartWidth.
    std::ofstream(path)
        << "{\"screen\": [" << kPartWidth * parts << ", " << kHeight << "], \"workArea\": [" << left
        << ", 0, " << left + kPartWidth << ", " << kHeight << "],"
        << " \"cameras\": [{\"id\": \"camera-0\", \"name\": \"Camera\", \"default\": true,"
        << " \"person\": \"" << person << "\"}],"
        << " \"microphones\": [{\"id\": \"microphone-0\", \"name\": \"Microphone\", \"default\": true}],"
        << " \"speakers\": [{\"id\": \"speaker-0\", \"name\": \"Speaker\", \"default\": true}]}";
    return "KES_MACHINE_FACTS=" + path;
}

bool CLessonPictures::Take(int part, ScreenPicture* picture) {
    return TakeRegion(part, 0, 0, kPartWidth, kHeight, picture);
}

bool CLessonPictures::TakeRegion(int part, int left, int top, int width, int height, ScreenPicture* picture) {
    left = std::max(0, left);
    top = std::max(0, top);
    // Cuts the region at the part's right edge so that it can't reach into the neighbour: a left
    // of kPartWidth - 10 with width 50 leaves 10 columns.
    width = std::min(width, kPartWidth - left);
    height = std::min(height, kHeight - top);
    if (width <= 0 || height <= 0) {
        return false;
    }
    // A null name makes Xlib use the DISPLAY environment variable. On every failure the picture is
    // left untouched.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), part * kPartWidth + left, top, width,
                              height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        XCloseDisplay(display);
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->rgb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The mask drops whatever lies above the 24 colour bits, so that pixels compare as
            // plain 0xRRGGBB.
            picture->rgb[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

bool CLessonPictures::SavePng(const ScreenPicture& picture, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are found by cairo's stride, in bytes, which may be larger than the width times
        // four.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            row[x] = picture.At(x, y);
        }
    }
    // Cairo must be told that the pixels were changed directly, behind its back, before it uses
    // the surface again.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

bool CLessonPictures::ReadablePng(const std::string& path, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns an error surface rather than null when loading fails, so the status is tested
    // first and the surface is destroyed either way.
    const bool readable = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                          cairo_image_surface_get_width(surface) == width &&
                          cairo_image_surface_get_height(surface) == height;
    cairo_surface_destroy(surface);
    return readable;
}

// Maps each code found to the topmost row that shows it. Every row is decoded on its own, within
// columns left up to but not including right.
std::map<uint32_t, int> CLessonPictures::ReadScreenCodes(const ScreenPicture& picture, int left, int right) {
    std::map<uint32_t, int> found;
    left = std::max(0, left);
    right = std::min(picture.width, right);
    constexpr int kBits = KesRtcNet::kScreenCodeBlocks - 2;
    for (int y = 0; y < picture.height; ++y) {
        // The red ends: where the picture starts and ends on this row.
        int first = -1, last = -1;
        for (int x = left; x < right; ++x) {
            if (Red(picture.At(x, y))) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first < 0) {
            continue;
        }
        // The red ends are blocks too, so the whole span is divided by the full block count. Stray
        // red pixels close together give a tiny block and are skipped below.
        const double block = double(last + 1 - first) / KesRtcNet::kScreenCodeBlocks;
        if (block < 2.0) {
            continue;
        }
        uint64_t bits = 0;
        bool code = true;
        for (int i = 1; i <= kBits && code; ++i) {
            // Samples the middle of a block, away from blurred edges. With first 100 and block
            // 4.0, i = 1 reads x = 106, inside the block covering 104 to 107.
            const int x = first + static_cast<int>((i + 0.5) * block);
            const int bit = Bit(picture.At(x, y));
            code = bit >= 0;
            // The leftmost block ends up as the highest bit. One unclear block ends the loop and
            // drops the row.
            bits = (bits << 1) | static_cast<uint64_t>(bit > 0 ? 1 : 0);
        }
        // The low 8 bits hold the kind and the bits above them the key. emplace keeps the first
        // entry, so later rows with the same code don't replace it.
        if (code && (bits & 0xFF) == KesRtcNet::VIDEO_KIND_CAMERA) {
            found.emplace(static_cast<uint32_t>(bits >> 8), y);
        }
    }
    return found;
}

}  // namespace kestest
