// Tests: what the window bus knows of a handle, and of its own serving side.
#pragma once

#include <windows.h>

#include <string>

namespace KesWin32 {

// The handle names a window of another process (a proxy of the bus).
bool IsRemoteWindow(HWND window);

// The folder of this process's bus ("" when the bus is off).
std::string BusFolder();

// Waits up to `realMs` until every worker that answered a connection has
// ended and been joined; true when none is left.
bool WaitBusWorkersJoined(DWORD realMs);

}  // namespace KesWin32
