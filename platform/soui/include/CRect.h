// Rectangle of the UI library (left, top, right, bottom in pixels, right and
// bottom exclusive); a RECT with helpers.
#pragma once

#include <windows.h>

#include "CPoint.h"
#include "CSize.h"

namespace SOUI {

// Adds no fields to RECT and never reorders the edges, so width and height can be negative.
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& rc) {
        left = rc.left;
        top = rc.top;
        right = rc.right;
        bottom = rc.bottom;
    }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    // Integer division drops the half: edges 0 and 5 give 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Inverted edges count as empty too.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(const POINT& pt) const {
        return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
    }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Right and bottom must be set first, because Width() and Height() still read the old left and
    // top. Moving (10,10,30,20) to (0,0) gives (0,0,20,10).
    void MoveToXY(int x, int y) {
        right = x + Width();
        bottom = y + Height();
        left = x;
        top = y;
    }
    // Nothing is clamped: taking 6 from both sides of a width of 10 leaves -2, which IsRectEmpty
    // reports as empty. Negative amounts enlarge the rectangle.
    void DeflateRect(int l, int t, int r, int b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    bool operator==(const RECT& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RECT& o) const { return !(*this == o); }
    // Points at this object itself, so writes through it change the rectangle.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

}  // namespace SOUI
