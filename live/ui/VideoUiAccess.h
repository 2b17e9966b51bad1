// The own uid as the video windows reach it: through the composition root,
// 0 before it exists.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

int VideoOwnUid();

// Sets an attribute only when its text differs from the one the window holds:
// the tiles refresh their places, skins and tips on every change of users,
// mostly to what they are already, and each set parses the text (or looks
// up the string table) anew. A null window is left alone.
void SetAttributeIfChanged(SOUI::SWindow* wnd, const wchar_t* name, const SOUI::SStringW& value,
                           BOOL bLoading = FALSE);
void SetAttributeIfChanged(SOUI::SWindow* wnd, const wchar_t* name, const wchar_t* value,
                           BOOL bLoading = FALSE);

}  // namespace KESTRIN
