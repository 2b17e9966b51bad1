// kes_xshot <file.png> [x y width height]: saves what the X display
// (DISPLAY) shows, the whole screen or a rectangle of it, as a PNG. The
// lesson's run uses it for its pictures.
#include <cairo.h>

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

// Last: Xlib's macros would change the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Takes a whole decimal number from 0 to 65535 and leaves *out alone otherwise. "12a" stops at the
// a and fails, empty text fails because end stays at its start, and a number too long for long is
// clamped by strtol and then falls to the range check.
bool Number(const char* text, int* out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: kes_xshot <file.png> [x y width height]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kes_xshot: no X display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    int x = 0, y = 0, width = attributes.width, height = attributes.height;
    // The argc test comes first because argv[2] to argv[5] exist only in the long form. Zero
    // passes Number, as it is valid for x and y, so an empty size is refused here.
    if (argc == 6 && (!Number(argv[2], &x) || !Number(argv[3], &y) || !Number(argv[4], &width) ||
                      !Number(argv[5], &height) || width == 0 || height == 0)) {
        std::fprintf(stderr, "kes_xshot: the rectangle is not four numbers\n");
        XCloseDisplay(display);
        return 2;
    }
    // Keep the rectangle on the screen.
    width = std::min(width, attributes.width - std::min(x, attributes.width));
    // On a screen 1080 high, y 1000 with height 200 leaves 80 rows. With y 2000 the inner min
    // gives 1080, the height becomes 0 and the test below refuses it. XGetImage raises an X error
    // for a rectangle that leaves the root window.
    height = std::min(height, attributes.height - std::min(y, attributes.height));
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "kes_xshot: the rectangle is off the screen\n");
        XCloseDisplay(display);
        return 2;
    }
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "kes_xshot: the screen could not be read\n");
        XCloseDisplay(display);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height; ++row) {
        // Cairo may pad its rows, so each row start comes from the stride and not from width * 4.
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * stride);
        for (int col = 0; col < width; ++col) {
            out[col] = static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF;
        }
    }
    // Cairo has to be told that its pixels were changed directly, before it uses the surface
    // again.
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    XCloseDisplay(display);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "kes_xshot: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
