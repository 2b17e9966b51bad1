// One page of a tab control (attribute "title").
#pragma once

#include "SWindow.h"

namespace SOUI {

class STabPage : public SWindow {
    SOUI_CLASS_NAME(STabPage, SWindow, L"page")
};

}  // namespace SOUI
