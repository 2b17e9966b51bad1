// Tests of the drawn mode: a private X display for the test program, the
// last picture a window drew, the loop pumped until something holds, and
// real input through the X server (XTest).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KesDrawnTesting {

// Starts Xvfb on a free display, sets DISPLAY and clears KES_HEADLESS: call
// from main before anything reads them. The pid to stop at the end (-1 when
// it did not start). `screen` is Xvfb's "WIDTHxHEIGHTxDEPTH".
int StartPrivateDisplay(const std::string& screen = "1366x768x24");
void StopPrivateDisplay(int pid);

// Runs the calling thread's message loop until `done` holds or the bound
// (real milliseconds) passes.
bool PumpUntil(const std::function<bool()>& done, int boundMs = 10000);

// The window's last picture as RGBA8; false when it is not on the display.
bool WindowPixels(HWND window, std::vector<uint8_t>* rgba, int* width, int* height);
// 0xRRGGBBAA of a picture's pixel.
uint32_t PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y);
uint64_t PaintCount(HWND window);
// Pumps until the window has painted, and its X window is mapped at its
// screen place.
bool WaitShown(HWND window, int boundMs = 10000);
// The X window of a window shown on the display (0 when none).
unsigned long XWindowId(HWND window);
// The X window's place on the screen (its origin), from the X server.
bool XOrigin(HWND window, int* x, int* y);
// A pixel of the X window as the X server shows it (0xRRGGBB; 0xFFFFFFFF
// when it cannot be read).
uint32_t XPixel(HWND window, int x, int y);

// Where the platform widget embedded for a child window sits: its top-level
// window, its place in that window's client area, whether it shows.
bool EmbeddedPlace(HWND child, HWND* top, RECT* rc, bool* visible);

// Real input through the X server at a point of the window's client area.
void XMoveTo(HWND window, int x, int y);
void XClick(HWND window, int x, int y, int button = 1);
void XType(const char* text);
// Presses the keys named by their X key names ("Control_L", "u") in order,
// then lets them go in reverse: a chord, or one key.
void XKeys(const std::vector<const char*>& names);

}  // namespace KesDrawnTesting
