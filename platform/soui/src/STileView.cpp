/*
 * Lays out list items as tiles, filling rows from left to right. _RowPos turns an item index into
 * a position string for the item's window, and a scale change recomputes it for every item. Scroll
 * bar calls only record flags.
 */
#include "STileView.h"

namespace SOUI {

BOOL STileView::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"itemWidth") {
        m_itemWidth.parseString(value);
    }
    return SListView::SetAttribute(name, value, bLoading);
}

BOOL STileView::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == UM_SETSCALE) {
        int scale = static_cast<int>(wParam);
        // Zero, negative or unchanged scales are ignored, though the message still counts as
        // handled.
        if (scale > 0 && scale != m_nScale) {
            m_nScale = scale;
            // The tiles move to the new size.
            for (int i = 0; i < GetItemCount(); ++i) {
                m_rows[static_cast<size_t>(i)]->SetAttribute(L"pos", _RowPos(i), TRUE);
            }
            RequestRelayout();
        }
        lResult = 0;
        return TRUE;
    }
    return SListView::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

BOOL STileView::ShowScrollBar(int wBar, BOOL bShow) {
    // SB_BOTH passes both tests and so sets both flags.
    if (wBar == SB_VERT || wBar == SB_BOTH) {
        m_bVertShown = bShow;
    }
    if (wBar == SB_HORZ || wBar == SB_BOTH) {
        m_bHorzShown = bShow;
    }
    return TRUE;
}

BOOL STileView::EnableScrollBar(int wBar, BOOL bEnable) {
    if (wBar == SB_VERT || wBar == SB_BOTH) {
        m_bVertEnabled = bEnable;
    }
    if (wBar == SB_HORZ || wBar == SB_BOTH) {
        m_bHorzEnabled = bEnable;
    }
    return TRUE;
}

SStringW STileView::_RowPos(int iItem) const {
    int scale = GetViewScale();
    int tileW = m_itemWidth.toPixelSize(scale);
    int tileH = m_itemHeight.toPixelSize(scale);
    int viewW = m_rcWindow.Width();
    // At least one tile per row, even if the view is narrower than a tile; this also keeps the
    // divisions below from dividing by zero. With a view of 500 and tiles 120 wide there are 4 per
    // row, so item 5 lands in column 1 of row 1, at x 120.
    int perRow = (tileW > 0 && viewW >= tileW) ? viewW / tileW : 1;
    SStringW pos;
    pos.Format(L"%dpx,%dpx,@%dpx,@%dpx", (iItem % perRow) * tileW, (iItem / perRow) * tileH, tileW, tileH);
    return pos;
}

}  // namespace SOUI
