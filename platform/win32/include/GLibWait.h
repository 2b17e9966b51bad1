// What a thread's GLib main context waits for next, as poll() entries: the
// display's message loop and the browser engine's UI thread both hand it to
// their CGLibWaker between two rounds of dispatching.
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
