// Work handed to a browser thread.
#pragma once

#include "cef_base.h"

typedef enum { TID_UI = 0, TID_FILE = 2, TID_IO = 5, TID_RENDERER = 7 } CefThreadId;

class CefTask : public virtual CefBaseRefCounted {
public:
    virtual void Execute() = 0;
};

// Every thread of this layer's browser process is the UI thread: a task posted
// runs in a later CefDoMessageLoopWork.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool CefCurrentlyOn(CefThreadId threadId);
