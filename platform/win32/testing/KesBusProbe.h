// Tests: what the window bus knows of a handle.
#pragma once

#include <windows.h>

namespace KesWin32 {

// The handle names a window of another process (a proxy of the bus).
bool IsRemoteWindow(HWND window);

}  // namespace KesWin32
