// One length of a layout: a number with its unit. "dp" (and "dip", "sp")
// scale with the window's scale percentage; "px" and plain numbers do not.
#pragma once

#include "SStringW.h"

namespace SOUI {

class SLayoutSize {
public:
    enum Unit { px = 0, dp, dip, sp };

    SLayoutSize() = default;
    SLayoutSize(float size, Unit u) : fSize(size), unit(u) {}

    // Parses "12", "12px", "12dp", "-3.5dp"; false for anything else.
    bool parseString(const SStringW& text);
    // Text that parses back to the same size ("40dp", "235px").
    SStringW toString() const;
    // Pixels at the scale percentage (100 = one dp is one pixel), rounded.
    int toPixelSize(int scale) const;

    float fSize = 0.f;
    Unit unit = px;
};

}  // namespace SOUI
