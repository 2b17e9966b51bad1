// The host of one embedded tool in the plug-in area.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SPluginWrapWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SPluginWrapWnd, SOUI::SWindow, L"pluginWrapWnd")
};

}  // namespace KESTRIN
