// What a thread's GLib main context waits for next, as poll() entries: the
// display thread waits on them itself between two messages; the browser
// engine's UI thread without a display hands them to its CGLibWaker.
#pragma once

#include <glib.h>
#include <poll.h>

#include <vector>

namespace KesWin32 {

// Prepares `context` and returns the descriptors it waits on, however many;
// `timeoutMs` gets the time to its next time-out (-1: none, 0: work is
// ready). The caller owns the context (g_main_context_acquire).
std::vector<pollfd> QueryGLibWait(GMainContext* context, int* timeoutMs);

}  // namespace KesWin32
