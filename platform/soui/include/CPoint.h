// Point and size types of the UI library, in pixels.
#pragma once

#include <windows.h>

namespace SOUI {

class CPoint : public POINT {
public:
    CPoint() {
        x = 0;
        y = 0;
    }
    CPoint(int ix, int iy) {
        x = ix;
        y = iy;
    }
    CPoint(const POINT& pt) {
        x = pt.x;
        y = pt.y;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

}  // namespace SOUI
