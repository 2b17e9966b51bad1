/*
 * Drives and inspects windows on an X display from two sides. Pictures, paint counts and X window
 * ids come from the program's own CDisplay, while positions, screen pixels and fake input go
 * through a separate X connection. StartPrivateDisplay has to run before anything opens that
 * connection, because it sets the DISPLAY the connection uses. The input functions only hand
 * events to the X server; the program reacts once its loop is pumped, for example with PumpUntil.
 */
#include "DrawnWindows.h"

#include "CDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace KesDrawnTesting {

namespace {

// The first call settles the result for the whole run, a null from a failed open included, so
// DISPLAY must be right by then.
Display* XConnection() {
    // One connection of the tests' own, apart from GTK's: input sent through
    // it reaches the program as any other client's would.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// XSync returns after the server has processed the requests sent so far; it does not wait for the
// program to handle the resulting events.
void Sync() {
    if (Display* display = XConnection()) {
        XSync(display, False);
    }
}

}  // namespace

// Xvfb picks a free display itself and writes its number and a newline to the descriptor given by
// -displayfd. Reading "7\n" from the pipe therefore gives DISPLAY ":7", and that line also tells
// that the server is up.
int StartPrivateDisplay(const std::string& screen) {
    unsetenv("KES_HEADLESS");
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves without running the exit handlers inherited
        // from the test program.
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early shows as end of file instead of
    // using up the 20 s poll.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number.push_back(c);
    }
    close(fds[0]);
    // No number came, so the child is killed and reaped here, as the caller gets no pid to stop.
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return static_cast<int>(pid);
}

void StopPrivateDisplay(int pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Tests `done` before the deadline, so a condition that already holds succeeds even with a bound
// of 0. Waiting goes in slices of at most 100 ms, which lets conditions that no message announces
// be noticed too.
bool PumpUntil(const std::function<bool()>& done, int boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        MSG msg;
        // Waits for the next message or GLib's next work, at most a slice.
        if (KesGetMessageTimeout(&msg, 100) == KES_LOOP_MESSAGE) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

bool WindowPixels(HWND window, std::vector<uint8_t>* rgba, int* width, int* height) {
    return KesWin32::CDisplay::Instance().Snapshot(window, rgba, width, height, nullptr);
}

// Four bytes a pixel, rows without padding: for width 4, the pixel at (1, 2) starts at (2 * 4 + 1)
// * 4 = 36. A place outside the buffer gives 0, the same value as a fully transparent black pixel.
uint32_t PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t i = (size_t(y) * width + x) * 4;
    if (x < 0 || y < 0 || i + 4 > rgba.size()) {
        return 0;
    }
    return (uint32_t(rgba[i]) << 24) | (uint32_t(rgba[i + 1]) << 16) | (uint32_t(rgba[i + 2]) << 8) |
           rgba[i + 3];
}

bool EmbeddedPlace(HWND child, HWND* top, RECT* rc, bool* visible) {
    return KesWin32::CDisplay::Instance().EmbeddedPlaceForTesting(child, top, rc, visible);
}

uint64_t PaintCount(HWND window) {
    return KesWin32::CDisplay::Instance().PaintCount(window);
}

unsigned long XWindowId(HWND window) {
    return KesWin32::CDisplay::Instance().XWindowOf(window);
}

// Fails until the window and its ancestors are mapped. The origin is found by translating the
// window's point (0, 0) to root coordinates.
bool XOrigin(HWND window, int* x, int* y) {
    Display* display = XConnection();
    unsigned long xid = KesWin32::CDisplay::Instance().XWindowOf(window);
    if (display == nullptr || xid == 0) {
        return false;
    }
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display, xid, &attrs) || attrs.map_state != IsViewable) {
        return false;
    }
    Window child;
    return XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
}

uint32_t XPixel(HWND window, int x, int y) {
    Display* display = XConnection();
    unsigned long xid = KesWin32::CDisplay::Instance().XWindowOf(window);
    XImage* image =
        display != nullptr && xid != 0 ? XGetImage(display, xid, x, y, 1, 1, AllPlanes, ZPixmap) : nullptr;
    if (image == nullptr) {
        return 0xFFFFFFFFu;
    }
    // Masked to 24 bits, so no pixel that was read can equal the failure value 0xFFFFFFFF.
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool WaitShown(HWND window, int boundMs) {
    // The expected place is read once, before pumping, so a window that moves during the wait does
    // not match its new place.
    RECT rc{};
    GetWindowRect(window, &rc);
    return PumpUntil(
        [&] {
            int x = 0, y = 0;
            return PaintCount(window) > 0 && XOrigin(window, &x, &y) && x == rc.left && y == rc.top;
        },
        boundMs);
}

void XMoveTo(HWND window, int x, int y) {
    Display* display = XConnection();
    int ox = 0, oy = 0;
    if (display == nullptr || !XOrigin(window, &ox, &oy)) {
        return;
    }
    // XTest takes root coordinates here: with the origin at (100, 50), the point (10, 5) becomes
    // (110, 55). Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(display, -1, ox + x, oy + y, CurrentTime);
    Sync();
}

void XClick(HWND window, int x, int y, int button) {
    Display* display = XConnection();
    if (display == nullptr) {
        return;
    }
    // Button events carry no position, so the pointer has to be moved first.
    XMoveTo(window, x, y);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void XType(const char* text) {
    Display* display = XConnection();
    if (display == nullptr) {
        return;
    }
    for (const char* p = text; *p != 0; ++p) {
        char name[2] = {*p, 0};
        // Letters and digits are their own key names, but the blank is called "space".
        KeySym sym = *p == ' ' ? XStringToKeysym("space") : XStringToKeysym(name);
        KeyCode code = XKeysymToKeycode(display, sym);
        if (code == 0) {
            continue;
        }
        // 'a' and 'A' sit on the same key, so a capital needs Shift held around the press and
        // release.
        const bool shift = *p >= 'A' && *p <= 'Z';
        KeyCode shiftCode = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
        if (shift) {
            XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shift) {
            XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
        }
    }
    Sync();
}

void XKeys(const std::vector<const char*>& names) {
    Display* display = XConnection();
    if (display == nullptr) {
        return;
    }
    std::vector<KeyCode> codes;
    for (const char* name : names) {
        KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
        // A name without a key on this keyboard is left out, and the rest of the chord is still
        // sent.
        if (code != 0) {
            codes.push_back(code);
        }
    }
    for (KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    // For Control_L and u this sends Control_L down, u down, u up, Control_L up, so the modifier
    // is held for the whole press.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    }
    Sync();
}

}  // namespace KesDrawnTesting
