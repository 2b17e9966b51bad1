// The mouse hooks' side of the message queue: called by the queue when it
// hands out a mouse message, and the animation record that the test probe
// reads.
#pragma once

#include <windows.h>

namespace KesWin32 {

// Moves the cursor to the message's screen point and calls the thread's
// mouse hooks (HC_ACTION when the message is removed, HC_NOREMOVE when not).
// Called without the queue's lock.
void RunMouseHooks(const MSG& msg, bool removed);

// The last AnimateWindow call on a window: false when there was none.
bool LastAnimation(HWND window, DWORD* time, DWORD* flags, int* count);

}  // namespace KesWin32
