// A button drawn from a skin.
#pragma once

#include "SButton.h"

namespace SOUI {

class SImageButton : public SButton {
    SOUI_CLASS_NAME(SImageButton, SButton, L"imgbtn")
};

}  // namespace SOUI
