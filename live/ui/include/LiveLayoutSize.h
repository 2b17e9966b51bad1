// The size the live windows lay themselves out in.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace KESTRIN {

// A client rectangle's width and height as a layout takes them: never
// negative, and never more than the largest window the screen takes. A
// place that another process asks for may be anything, and a layout's sums
// and products of these stay far inside an int.
inline SIZE LayoutSizeOf(const RECT& rect) {
    auto side = [](LONG from, LONG to, int most) {
        return static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(to) - from, 0, std::max(most, 0)));
    };
    return SIZE{side(rect.left, rect.right, ::GetSystemMetrics(SM_CXMAXTRACK)),
                side(rect.top, rect.bottom, ::GetSystemMetrics(SM_CYMAXTRACK))};
}

// A position worked out wide, held to the int range: screen positions next
// to a window that stands at the int limits lie beyond them.
inline int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A rectangle in the host's client coordinates, on the screen.
inline RECT ScreenRectOf(HWND host, const RECT& client) {
    POINT topLeft = {client.left, client.top};
    ::ClientToScreen(host, &topLeft);
    return RECT{
        topLeft.x, topLeft.y,
        ClampToInt(static_cast<int64_t>(topLeft.x) + (static_cast<int64_t>(client.right) - client.left)),
        ClampToInt(static_cast<int64_t>(topLeft.y) + (static_cast<int64_t>(client.bottom) - client.top))};
}

}  // namespace KESTRIN
