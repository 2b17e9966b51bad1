// The message boxes' one seam, a hook that answers them: while an answerer is
// set, SMessageBox shows nothing and returns its answer (the testing target's
// message-box script installs one). Private to the library and its testing
// target.
#pragma once

#include <functional>

#include "SStringW.h"

namespace SOUI {

typedef std::function<int(HWND hOwner, const SStringW& text, const SStringW& caption, UINT uType)>
    MessageBoxAnswerer;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace SOUI
