// A real window on a user-interface thread of its own that receives the
// media event messages, writes each as a line ("1537 7", "1554 8 1", ...)
// and frees its record, as the live window does.
#pragma once

#include "CLineWindow.h"

class CMediaEventWindow : public kestest::CLineWindow {
public:
    CMediaEventWindow();
};
