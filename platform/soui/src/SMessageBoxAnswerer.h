// The seam through which the test library answers message boxes: while an
// answerer is set, SMessageBox shows nothing and returns its answer. Private
// to the library and its testing target.
#pragma once

#include <functional>

#include "SStringW.h"

namespace SOUI {

typedef std::function<int(HWND hOwner, const SStringW& text, const SStringW& caption, UINT uType)>
    MessageBoxAnswerer;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace SOUI
