// Layout sizes shared by the live windows, in density-independent pixels so
// that they follow the window's scale.
#pragma once

#include "SLayoutSize.h"

// Margins and bar sizes of the live window, its class-start control window
// and the video grid.
inline const SOUI::SLayoutSize g_layoutSize50(50.f, SOUI::SLayoutSize::dp);
inline const SOUI::SLayoutSize g_layoutSize40(40.f, SOUI::SLayoutSize::dp);
inline const SOUI::SLayoutSize g_layoutSize4(4.f, SOUI::SLayoutSize::dp);
// The props shop.
inline const SOUI::SLayoutSize g_layoutSize20(20.f, SOUI::SLayoutSize::dp);
