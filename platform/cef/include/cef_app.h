// The process-level entry points of the browser layer and the application object.
#pragma once

#include "cef_command_line.h"
#include "cef_render_process_handler.h"
#include "windows.h"

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {};

class CefApp : public virtual CefBaseRefCounted {
public:
    // Once per process, before the browser layer reads its command line;
    // process_type is "" in the browser process and "renderer" in a render
    // sub-process.
    virtual void OnBeforeCommandLineProcessing(const CefString& /*process_type*/,
                                               CefRefPtr<CefCommandLine> /*command_line*/) {}
    virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// The process's arguments: those the system started it with (from the
// program's module handle), or an explicit vector.
class CefMainArgs {
public:
    CefMainArgs() = default;
    explicit CefMainArgs(HINSTANCE instance);
    CefMainArgs(int argc, char** argv);
    std::vector<std::string> argv;  // without the program name
};

struct CefSettings {
    bool no_sandbox = false;
    CefString browser_subprocess_path;
    bool multi_threaded_message_loop = false;
    bool windowless_rendering_enabled = false;
    bool command_line_args_disabled = false;
    bool single_process = false;
    CefString cache_path;
    CefString user_agent;
    CefString locale;
    cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
    int remote_debugging_port = 0;
};

// In a sub-process (a "--type=" switch): does its work and returns its exit
// code (0 or more). In the browser process: -1 at once.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* windows_sandbox_info);

// Starts the browser layer in the browser process; false (and logged) when the
// display or the engine cannot be started, or when it already started.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);

// Does the engine's pending work without blocking; when more becomes ready,
// WM_NULL is posted to the thread that called CefInitialize.
void CefDoMessageLoopWork();

// Closes what is left and waits, bounded, until every engine process and
// render sub-process has ended.
void CefShutdown();
