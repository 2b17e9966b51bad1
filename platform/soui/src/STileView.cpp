#include "STileView.h"

namespace SOUI {

BOOL STileView::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"itemWidth") {
        m_itemWidth.parseString(value);
    }
    return SListView::SetAttribute(name, value, bLoading);
}

SStringW STileView::_RowPos(int iItem) const {
    int scale = GetScale();
    int tileW = m_itemWidth.toPixelSize(scale);
    int tileH = m_itemHeight.toPixelSize(scale);
    int viewW = m_rcWindow.Width();
    int perRow = (tileW > 0 && viewW >= tileW) ? viewW / tileW : 1;
    SStringW pos;
    pos.Format(L"%dpx,%dpx,@%dpx,@%dpx", (iItem % perRow) * tileW, (iItem / perRow) * tileH, tileW, tileH);
    return pos;
}

}  // namespace SOUI
