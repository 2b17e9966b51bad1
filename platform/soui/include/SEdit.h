// A single-line edit box.
#pragma once

#include "SRichEdit.h"

namespace SOUI {

class SEdit : public SRichEdit {
    SOUI_CLASS_NAME(SEdit, SRichEdit, L"edit")
};

}  // namespace SOUI
