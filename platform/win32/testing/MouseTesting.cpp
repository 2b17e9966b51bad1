/*
 * Forwards the tests' mouse tracking switches to the KesWin32 controls and keeps no state here.
 */
#include "MouseTesting.h"

#include "MouseTrackingControl.h"

namespace KesMouseTesting {

void SetTrackingFails(bool fails) {
    KesWin32::SetMouseTrackingFails(fails);
}

void SetTrackExported(bool fromUser32, bool fromComctl32) {
    KesWin32::SetTrackMouseExported(fromUser32, fromComctl32);
}

}  // namespace KesMouseTesting
