/*
 * Turns a position text of two or four comma-separated coordinates into a rectangle inside a
 * parent. Parse stores the coordinates as items, each a kind and a size, and Evaluate resolves
 * them through _Coord against the parent's edges and those of the neighbouring siblings. A sibling
 * that is referred to must have its rectangle before Evaluate runs, which is what RefersToNext,
 * RefersToPrev and FormsCycle let a caller check.
 */
#include "SwndPosition.h"

#include <vector>

namespace SOUI {

bool SwndPosition::_ParseItem(const SStringW& text, bool allowSize, Item* out) {
    SStringW t(text);
    t.Trim();
    if (t.empty()) {
        return false;
    }
    Item item;
    SStringW rest = t;
    // The mark in front of the number says how it is measured.
    static const struct {
        wchar_t mark;
        Kind kind;
    } kMarks[] = {{L'-', kFromEnd},  {L'%', kPercent}, {L'|', kCenter},   {L'@', kSize},
                  {L'[', kPrevNear}, {L'{', kPrevFar}, {L']', kNextNear}, {L'}', kNextFar}};
    for (const auto& m : kMarks) {
        // The minus sign is taken as a mark, not as part of the number: "-5" becomes kFromEnd with
        // size 5.
        if (t[0] == m.mark) {
            if (m.kind == kSize && !allowSize) {
                return false;  // a size stands only in the 3rd and 4th place
            }
            item.kind = m.kind;
            rest = t.substr(1);
            break;
        }
    }
    if (!item.size.parseString(rest)) {
        return false;
    }
    // These kinds already measure backwards from an edge. The other marks may carry a negative
    // number: "|-5" lies 5 before the centre.
    if ((item.kind == kFromEnd || item.kind == kNextNear || item.kind == kNextFar) && item.size.fSize < 0) {
        return false;  // "--5" is not a position
    }
    *out = item;
    return true;
}

bool SwndPosition::Parse(const SStringW& text) {
    std::vector<SStringW> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(L',', start);
        // An empty part is kept, so "1,2,3," counts as four parts and then fails on the empty last
        // one.
        parts.push_back(text.substr(start, comma == SStringW::npos ? SStringW::npos : comma - start));
        if (comma == SStringW::npos) {
            break;
        }
        start = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 4) {
        return false;
    }
    // Parsed into a local array first, so a text that fails halfway leaves the earlier position
    // untouched.
    Item items[4];
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!_ParseItem(parts[i], i >= 2, &items[i])) {
            return false;
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        m_items[i] = items[i];
    }
    m_count = static_cast<int>(parts.size());
    return true;
}

bool SwndPosition::RefersToNext() const {
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i].kind == kNextNear || m_items[i].kind == kNextFar) {
            return true;
        }
    }
    return false;
}

bool SwndPosition::RefersToPrev() const {
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i].kind == kPrevNear || m_items[i].kind == kPrevFar) {
            return true;
        }
    }
    return false;
}

// The order of the arguments matters: `first` is the earlier sibling. Neither can be placed before
// the other when it waits for the one after it and `second` waits for the one before.
bool SwndPosition::FormsCycle(const SwndPosition& first, const SwndPosition& second) {
    return first.RefersToNext() && second.RefersToPrev();
}

int SwndPosition::_Coord(const Item& item, int nearEdge, int farEdge, const int* prevNear, const int* prevFar,
                         const int* nextNear, const int* nextFar, int start, bool isEnd, int scale) {
    int px = item.size.toPixelSize(scale);
    switch (item.kind) {
        case kPlain:
            return nearEdge + px;
        case kFromEnd:
            return farEdge - px;
        case kPercent:
            // Uses the raw number, not pixels: 25 between edges 100 and 300 gives 150. The cast
            // cuts off the fraction.
            return nearEdge + static_cast<int>((farEdge - nearEdge) * item.size.fSize / 100.0f);
        case kCenter:
            return (nearEdge + farEdge) / 2 + px;
        case kSize:
            // As a right or bottom coordinate the size counts from the left or top already found,
            // passed as `start`.
            return isEnd ? start + px : nearEdge + px;
        case kPrevNear:
            // The previous sibling's edge next to this window: its right/bottom.
            return (prevFar ? *prevFar : nearEdge) + px;
        case kPrevFar:
            // Its other edge: left/top.
            return (prevNear ? *prevNear : nearEdge) + px;
        case kNextNear:
            // The next sibling's edge next to this window: its left/top.
            return (nextNear ? *nextNear : farEdge) - px;
        case kNextFar:
            // Its other edge: right/bottom.
            return (nextFar ? *nextFar : farEdge) - px;
    }
    return nearEdge;
}

CRect SwndPosition::Evaluate(const CRect& parent, const CRect* prev, int scale, const SLayoutSize* width,
                             const SLayoutSize* height, const CRect* next) const {
    // No position parsed: the window fills its parent.
    if (m_count == 0) {
        return parent;
    }
    const int* pl = prev ? &prev->left : nullptr;
    const int* pr = prev ? &prev->right : nullptr;
    const int* pt = prev ? &prev->top : nullptr;
    const int* pb = prev ? &prev->bottom : nullptr;
    const int* nl = next ? &next->left : nullptr;
    const int* nr = next ? &next->right : nullptr;
    const int* nt = next ? &next->top : nullptr;
    const int* nb = next ? &next->bottom : nullptr;
    CRect rc;
    rc.left = _Coord(m_items[0], parent.left, parent.right, pl, pr, nl, nr, 0, false, scale);
    rc.top = _Coord(m_items[1], parent.top, parent.bottom, pt, pb, nt, nb, 0, false, scale);
    // Left and top must be resolved before this, because a size in the third or fourth place is
    // added to them.
    if (m_count == 4) {
        rc.right = _Coord(m_items[2], parent.left, parent.right, pl, pr, nl, nr, rc.left, true, scale);
        rc.bottom = _Coord(m_items[3], parent.top, parent.bottom, pt, pb, nt, nb, rc.top, true, scale);
    } else {
        // With two coordinates the extent comes from the layout size; a missing or negative one
        // stretches to the parent's edge.
        rc.right = (width && width->fSize >= 0) ? rc.left + width->toPixelSize(scale) : parent.right;
        rc.bottom = (height && height->fSize >= 0) ? rc.top + height->toPixelSize(scale) : parent.bottom;
        // Measured back from the next sibling: the point is the far corner.
        auto backwards = [](Kind kind) { return kind == kNextNear || kind == kNextFar; };
        // The point found as left is really the right edge, so the box is moved back by its width.
        // With the next sibling's left at 200, "]5" and a width of 40 pixels, left is first 195,
        // then the box runs from 155 to 195. Without a width it is empty, not stretched.
        if (backwards(m_items[0].kind)) {
            int cx = (width && width->fSize >= 0) ? width->toPixelSize(scale) : 0;
            rc.right = rc.left;
            rc.left = rc.right - cx;
        }
        if (backwards(m_items[1].kind)) {
            int cy = (height && height->fSize >= 0) ? height->toPixelSize(scale) : 0;
            rc.bottom = rc.top;
            rc.top = rc.bottom - cy;
        }
    }
    return rc;
}

}  // namespace SOUI
