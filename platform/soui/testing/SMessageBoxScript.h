// Tests: while a script is set, SMessageBox shows nothing and answers what
// the script says.
#pragma once

#include <functional>

#include "SMessageBox.h"

namespace SOUI {

typedef std::function<int(HWND hOwner, const SStringW& text, const SStringW& caption, UINT uType)>
    SMessageBoxScript;
void SetMessageBoxScript(SMessageBoxScript script);

}  // namespace SOUI
