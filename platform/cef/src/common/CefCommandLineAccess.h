// The process's command line as the browser layer starts it.
#pragma once

#include "cef_app.h"

struct CefCommandLineAccess {
    // Makes the process's global command line from its program and args and
    // returns it (the application object may add switches to it).
    static CefRefPtr<CefCommandLine> ForArgs(const CefMainArgs& args);
};
