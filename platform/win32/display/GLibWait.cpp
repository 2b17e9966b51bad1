/*
 * Runs the prepare and query steps of a GLib main context, which the calling thread must have
 * acquired, and returns what to poll.
 */
#include "GLibWait.h"

namespace KesWin32 {

std::vector<pollfd> QueryGLibWait(GMainContext* context, int* timeoutMs) {
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(16);
    gint timeout = -1;
    gint n = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
    if (n > static_cast<gint>(fds.size())) {
        // More than room for: asked again with room for all.
        fds.resize(static_cast<size_t>(n));
        n = g_main_context_query(context, priority, &timeout, fds.data(), n);
    }
    std::vector<pollfd> wait;
    for (gint k = 0; k < n && k < static_cast<gint>(fds.size()); ++k) {
        const GPollFD& fd = fds[static_cast<size_t>(k)];
        // GLib's event bits equal poll's on Unix, so they are copied unchanged. A time-out of -1
        // means no limit.
        wait.push_back(pollfd{fd.fd, static_cast<short>(fd.events), 0});
    }
    *timeoutMs = timeout;
    return wait;
}

}  // namespace KesWin32
