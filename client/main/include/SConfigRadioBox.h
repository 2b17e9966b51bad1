// The radio box of the client's settings layouts, class "radioConfig": a
// plain radio box under a name of its own, so that layouts can tell the
// settings' boxes apart. Registered with the object factory at start-up.
#pragma once

#include "SRadioBox.h"

namespace KESTRIN {

class SConfigRadioBox : public SOUI::SRadioBox {
    SOUI_CLASS_NAME(SConfigRadioBox, SOUI::SRadioBox, L"radioConfig")
};

}  // namespace KESTRIN
