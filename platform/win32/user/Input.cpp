/*
 * Holds the process's keyboard state, mouse capture and cursor as plain values behind one mutex.
 * SetKeyboardState is what fills the key table that the other key functions read; capture and
 * cursor are stored and handed back without any check of the handle.
 */
#include <cstring>
#include <mutex>

#include "KesWinInput.h"

namespace {
std::mutex g_inputLock;
BYTE g_keys[256] = {};
HWND g_capture = nullptr;
HCURSOR g_cursor = nullptr;
}  // namespace

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    std::lock_guard<std::mutex> lock(g_inputLock);
    BYTE state = g_keys[virtualKey];
    // Bit 7 of the stored byte (down) becomes the sign bit of the result and bit 0 (toggled)
    // stays: 0x81 gives 0x8001, a negative SHORT.
    return static_cast<SHORT>(((state & 0x80) != 0 ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    // Drops the toggle bit: 0x8001 becomes 0x8000.
    return static_cast<SHORT>(GetKeyState(virtualKey) & 0x8000);
}

BOOL GetKeyboardState(BYTE* keyState) {
    if (keyState == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_inputLock);
    memcpy(keyState, g_keys, sizeof(g_keys));
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState) {
    if (keyState == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_inputLock);
    memcpy(g_keys, keyState, sizeof(g_keys));
    return TRUE;
}

HWND SetCapture(HWND window) {
    std::lock_guard<std::mutex> lock(g_inputLock);
    HWND former = g_capture;
    g_capture = window;
    return former;
}

BOOL ReleaseCapture() {
    std::lock_guard<std::mutex> lock(g_inputLock);
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> lock(g_inputLock);
    return g_capture;
}

HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lock(g_inputLock);
    HCURSOR former = g_cursor;
    g_cursor = cursor;
    return former;
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> lock(g_inputLock);
    return g_cursor;
}
