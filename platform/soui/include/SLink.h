// A text that acts as a link: clicking it fires the command event.
#pragma once

#include "SStatic.h"

namespace SOUI {

class SLink : public SStatic {
    SOUI_CLASS_NAME(SLink, SStatic, L"link")
};

}  // namespace SOUI
