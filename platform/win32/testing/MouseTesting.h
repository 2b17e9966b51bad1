// Test controls of the mouse tracking: make TrackMouseEvent fail, or take it
// out of "user32.dll" (and "comctl32.dll") as an older system would.
#pragma once

namespace KesMouseTesting {

void SetTrackingFails(bool fails);
// Both true again at the end of a test that changed them.
void SetTrackExported(bool fromUser32, bool fromComctl32);

}  // namespace KesMouseTesting
