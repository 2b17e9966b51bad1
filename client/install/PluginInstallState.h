// The states of one plug-in install, as the queue, the manager and the
// helpers report them. 2, 3 and 4 end a run.
#pragma once

enum PluginInstallState {
    PLUGIN_INSTALL_ACCEPTED = 0,   // accepted by the queue, about to start
    PLUGIN_INSTALL_WAITING = 1,    // too many runs, or another run's install step
    PLUGIN_INSTALL_SUCCEEDED = 2,  // installed
    PLUGIN_INSTALL_FAILED = 3,
    PLUGIN_INSTALL_CANCELLED = 4,
    PLUGIN_INSTALL_DOWNLOADING = 5,
    PLUGIN_INSTALL_DOWNLOADED = 6,
    PLUGIN_INSTALL_INSTALLING = 7,
};

// True for the states that end the run of a helper.
inline bool IsInstallEndState(int state) {
    return state == PLUGIN_INSTALL_SUCCEEDED || state == PLUGIN_INSTALL_FAILED ||
           state == PLUGIN_INSTALL_CANCELLED;
}
