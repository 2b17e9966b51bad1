// The loading overlay of a web page: state 0 hides it, 1 shows the loading
// animation "gifLoading", 3 the error view "loadingError"; any other positive
// state shows the overlay with both hidden.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SWebLoadingWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SWebLoadingWnd, SOUI::SWindow, L"webLoadingWnd")
public:
    void SetState(int state);
};

}  // namespace KESTRIN
