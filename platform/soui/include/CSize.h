/*
 * Holds a width and a height, zero by default, equal only when both match.
 */
#pragma once

namespace SOUI {

class CSize {
public:
    CSize() : cx(0), cy(0) {}
    CSize(int w, int h) : cx(w), cy(h) {}
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSize& o) const { return !(*this == o); }
    int cx;
    int cy;
};

}  // namespace SOUI
