/*
 * Converts a layout length between text such as "12.5dp" and a number with its unit, and works out
 * its size in pixels. Parsing writes the fields only after the whole text is accepted, so a failed
 * parse keeps the earlier value.
 */
#include "SLayoutSize.h"

#include <cmath>
#include <cstdlib>

namespace SOUI {

bool SLayoutSize::parseString(const SStringW& text) {
    SStringW t(text);
    t.Trim();
    if (t.empty()) {
        return false;
    }
    const wchar_t* begin = t.c_str();
    wchar_t* end = nullptr;
    double v = wcstod(begin, &end);
    if (end == begin || !std::isfinite(v)) {
        return false;
    }
    SStringW suffix(end);
    suffix.Trim();
    suffix.MakeLower();
    Unit u;
    if (suffix.empty() || suffix == L"px") {
        u = px;
    } else if (suffix == L"dp") {
        u = dp;
    } else if (suffix == L"dip") {
        u = dip;
    } else if (suffix == L"sp") {
        u = sp;
    } else {
        return false;
    }
    fSize = static_cast<float>(v);
    unit = u;
    return true;
}

SStringW SLayoutSize::toString() const {
    // Indexed by unit, so the order here has to match the values of Unit.
    static const wchar_t* const kUnits[] = {L"px", L"dp", L"dip", L"sp"};
    SStringW num;
    if (std::floor(fSize) == fSize) {
        num.Format(L"%d", static_cast<int>(fSize));
    } else {
        num.Format(L"%g", static_cast<double>(fSize));
    }
    return num + kUnits[unit];
}

int SLayoutSize::toPixelSize(int scale) const {
    double v = fSize;
    if (unit != px) {
        // scale is a percentage: 10dp at 150 gives 15 pixels, while 10px stays 10.
        v = v * scale / 100.0;
    }
    return static_cast<int>(std::lround(v));
}

}  // namespace SOUI
