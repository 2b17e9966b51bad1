// Process-wide constants of the live client shared by its windows: the tile
// positions of the 2x2 video layout and the user agent the browser starts
// with. (The configuration pointer lives in CConfigIni.h, the environment
// table in EnvConfig.h, the shared layout sizes in LayoutSizes.h; the user
// agent belongs to the browser's start-up, CefProcess.h.)
#pragma once

#include <string>

#include "CefProcess.h"

// SOUI position texts (left, top, right, bottom) of tile 0 to 3 when the
// video grid shows two rows of two: "%50" is half of the parent, "-0" its far
// edge.
extern const wchar_t* const g_szVideoPos2x2[4];
