// The plug-in page container.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SLivePluginContainerWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SLivePluginContainerWnd, SOUI::SWindow, L"pluginContainer")
};

}  // namespace KESTRIN
