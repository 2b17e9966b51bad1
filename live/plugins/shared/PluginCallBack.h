// What the pages that show a tool learn of it. The calls come on the
// helper's worker threads (opened and reopened on the wait thread,
// restarting on the watch thread) or on the thread that closes it: a page
// hands them on to its own thread and never waits for that thread here.
#pragma once

class PluginHeader;

class PluginCallBack {
public:
    virtual ~PluginCallBack() = default;
    // The tool window was found after a first start.
    virtual void OnPluginOpened(PluginHeader* /*plugin*/) {}
    // The tool is being started again after it disappeared.
    virtual void OnPluginRestarting(PluginHeader* /*plugin*/) {}
    // The tool window was found after a restart.
    virtual void OnPluginReopened(PluginHeader* /*plugin*/) {}
    // The tool was closed.
    virtual void OnPluginClosed(PluginHeader* /*plugin*/) {}
};
