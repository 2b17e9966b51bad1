// Tests: what the window bus knows of a handle, and of its own serving side.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace KesWin32 {

// The handle names a window of another process (a proxy of the bus).
bool IsRemoteWindow(HWND window);

// The folder of this process's bus ("" when the bus is off).
std::string BusFolder();

// How many handles of other processes' windows the bus remembers.
size_t BusProxyCount();

// Waits up to `realMs` until every worker that answered a connection has
// ended and been joined; true when none is left.
bool WaitBusWorkersJoined(DWORD realMs);

// While on, each worker that has answered waits before it ends, as on a
// machine too busy to run it.
void HoldAnsweredBusWorkers(bool hold);

}  // namespace KesWin32

namespace KesWin32 {

// What another process of this user gets when it asks this process's bus,
// asked over this process's own socket: the window found (0 when none), the
// windows listed, whether a window can be described, and whether a posted
// message is accepted.
uint64_t AskOwnBusFind(LPCWSTR className, LPCWSTR title);
std::vector<uint64_t> AskOwnBusEnum();
bool AskOwnBusInfo(HWND window);
bool AskOwnBusPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace KesWin32
