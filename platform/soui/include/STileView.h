// A tile view: like the list view, with rows laid out left to right in
// tiles of "itemWidth" x "itemHeight", wrapping at the view's width.
#pragma once

#include "SListView.h"

namespace SOUI {

class STileView : public SListView {
    SOUI_CLASS_NAME(STileView, SListView, L"tileview")
public:
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;

protected:
    SStringW _RowPos(int iItem) const override;
    SLayoutSize m_itemWidth{100.f, SLayoutSize::dp};
};

}  // namespace SOUI
