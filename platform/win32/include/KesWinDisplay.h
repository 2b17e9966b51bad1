// The drawn mode of the subset: with an X display set (DISPLAY) and
// KES_HEADLESS not 1, a shown top-level window is a real window on that
// display, painted from the picture its procedure draws on WM_PAINT.
// Otherwise (headless) nothing is shown and these calls answer false.
#pragma once

#include "KesWinDef.h"

#include <cstdint>

// Whether windows are shown on a display in this process (the display may be
// opened later, by the first window shown).
BOOL KesIsDrawnMode();

// The picture a window paints into during WM_PAINT: 32-bit pixels, native
// endian 0xAARRGGBB with premultiplied alpha (cairo's ARGB32), rows top-down
// `stride` bytes apart, of the window's client size (clamped to 1..16384 on
// each side). Valid until KesEndPaintSurface.
struct KesPaintSurface {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    RECT dirty = {0, 0, 0, 0};  // the part that was invalidated, in client coordinates
};

// False for a window that is not shown on the display (headless, a child, or
// a window of another thread than the display's).
BOOL KesBeginPaintSurface(HWND window, KesPaintSurface* surface);
void KesEndPaintSurface(HWND window);

// Marks the rectangle (the whole client area for null) to be painted again:
// the window gets one WM_PAINT at the display's next frame, however many
// rectangles were marked before it. Nothing happens headless.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// Whether the calling thread's message loop dispatches GLib's default main
// context itself (the display thread of the drawn mode): GLib's work then
// needs no other waker.
BOOL KesLoopDispatchesGLib();

// Places a platform widget (a GtkWidget*) that stands for a child window
// inside its top-level window on the display, at the child's rectangle; it
// then moves, hides and stacks with it until the child is destroyed or
// KesReleaseChildWidget takes it back. FALSE headless, or for a child of a
// window that is not the display thread's.
BOOL KesEmbedChildWidget(HWND child, void* widget);
void KesReleaseChildWidget(HWND child);
// The embedded widget of `child` drew a new picture (a video frame): the
// layered windows over it that are partly clear there show it through.
// Display thread only; nothing elsewhere.
void KesChildWidgetChanged(HWND child);
