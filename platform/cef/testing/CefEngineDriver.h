// What the tests read of a browser's engine window on the display.
#pragma once

#include "cef_browser.h"

namespace KesCefTesting {

struct EngineWindow {
    bool exists = false;
    bool visible = false;
    int width = 0;
    int height = 0;
};

EngineWindow GetEngineWindow(CefRefPtr<CefBrowser> browser);

}  // namespace KesCefTesting
