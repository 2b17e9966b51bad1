// The "pos" attribute of a window: two or four values (left, top[, right,
// bottom]) in the layout syntax, evaluated against the parent's rectangle and
// the previous sibling's rectangle:
//   "10"  from the parent's left/top      "-10" from its right/bottom
//   "%25" a percentage of the parent       "|-5" from the parent's centre
//   "@80" (3rd/4th only) a width/height    "[4"  from the previous sibling's
//   right/bottom edge                      "{4"  from its left/top edge
//   "]4"  back from the next sibling's     "}4"  back from its right/bottom
//   left/top edge                          edge
// In the two-value form a "]" or "}" value places the window's right/bottom
// edge, so that the window stands before that edge.
// Numbers may carry a unit ("dp" scales with the window, "px" does not).
#pragma once

#include "CRect.h"
#include "SLayoutSize.h"

namespace SOUI {

class SwndPosition {
public:
    enum Kind { kPlain, kFromEnd, kPercent, kCenter, kSize, kPrevNear, kPrevFar, kNextNear, kNextFar };
    struct Item {
        Kind kind = kPlain;
        SLayoutSize size;
    };

    // False (and the position unchanged) on a malformed text.
    bool Parse(const SStringW& text);
    bool IsEmpty() const { return m_count == 0; }
    int Count() const { return m_count; }
    const Item& GetItem(int i) const { return m_items[i]; }
    // Some value measures from the next sibling, which is laid out first.
    bool RefersToNext() const;
    // Some value measures from the previous sibling.
    bool RefersToPrev() const;
    // Two neighbours that each measure from the other: the first from its
    // next sibling, the second from its previous one. Neither can be placed
    // before the other, so the pair has no layout.
    static bool FormsCycle(const SwndPosition& first, const SwndPosition& second);

    // The rectangle in the parent's coordinates. prevSibling is null for the
    // first child (the parent's near edges stand in). With two values the
    // width and height come from `size` (negative: up to the parent's edge).
    // nextSibling is null for the last child (the parent's far edges stand
    // in).
    CRect Evaluate(const CRect& parent, const CRect* prevSibling, int scale, const SLayoutSize* width,
                   const SLayoutSize* height, const CRect* nextSibling = nullptr) const;

private:
    static bool _ParseItem(const SStringW& text, bool allowSize, Item* out);
    static int _Coord(const Item& item, int nearEdge, int farEdge, const int* prevNear, const int* prevFar,
                      const int* nextNear, const int* nextFar, int start, bool isEnd, int scale);

    Item m_items[4];
    int m_count = 0;
};

}  // namespace SOUI
