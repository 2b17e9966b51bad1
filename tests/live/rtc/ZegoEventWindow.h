// A real window on a user-interface thread of its own that receives the
// ZEGO event message 1219 as the live window does: events 4 and 6 go to the
// media holder, every record is freed by its type. Each event is written as
// a line ("0 7", "2 8", "6 8 play stop small large", "10 8 1", "11 0 1",
// "12 2 8:127 7:25").
#pragma once

#include "CLineWindow.h"

class CZegoEventWindow : public kestest::CLineWindow {
public:
    CZegoEventWindow();
};

// A window that a tile renders into (no messages needed).
HWND CreateTileWindow();
