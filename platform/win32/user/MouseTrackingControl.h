// The one seam of the mouse tracking for its test drivers (testing/): make
// every tracking call fail, or take the tracking function out of the exports
// of "user32.dll" or "comctl32.dll" to play a system without it.
#pragma once

#include "windows.h"

namespace KesWin32 {

void SetMouseTrackingFails(bool fails);
void SetTrackMouseExported(bool fromUser32, bool fromComctl32);
// A mouse message taken from a queue puts the cursor at its point, without
// the move that SetCursorPos sends.
void MoveCursorQuietly(POINT point);

}  // namespace KesWin32
