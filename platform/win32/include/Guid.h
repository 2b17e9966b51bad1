// GUIDs as Windows hands them out: a random (version 4) UUID from libuuid in
// the GUID layout, so that "%08X-%04X-%04X-..." of its fields gives the
// usual text form.
#pragma once

#include "KesWinDef.h"

// Fills *guid with a new GUID; E_POINTER for a null pointer.
HRESULT CoCreateGuid(GUID* guid);
