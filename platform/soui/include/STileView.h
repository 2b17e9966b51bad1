// A tile view: like the list view, with rows laid out left to right in
// tiles of "itemWidth" x "itemHeight", wrapping at the view's width. A click
// in a tile selects it (event 15101 on a change). The view takes its own
// scale from message 2024 (wParam the scale in percent) and has a vertical
// scroll bar that the program may hide or disable.
#pragma once

#include "SListView.h"

#ifndef SB_HORZ
#define SB_HORZ 0
#define SB_VERT 1
#define SB_BOTH 3
#endif

#ifndef UM_SETSCALE
#define UM_SETSCALE 2024
#endif

namespace SOUI {

class STileView : public SListView {
    SOUI_CLASS_NAME(STileView, SListView, L"tileview")
public:
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // The view's scale: the one of message 2024, else the host's.
    int GetViewScale() const { return m_nScale > 0 ? m_nScale : GetScale(); }

    // wBar: SB_VERT, SB_HORZ or SB_BOTH.
    BOOL ShowScrollBar(int wBar, BOOL bShow);
    BOOL EnableScrollBar(int wBar, BOOL bEnable);
    BOOL HasScrollBar(BOOL bVertical) const { return bVertical ? m_bVertShown : m_bHorzShown; }
    BOOL IsScrollBarEnable(BOOL bVertical) const { return bVertical ? m_bVertEnabled : m_bHorzEnabled; }

protected:
    SStringW _RowPos(int iItem) const override;
    SLayoutSize m_itemWidth{100.f, SLayoutSize::dp};
    int m_nScale = 0;
    BOOL m_bVertShown = TRUE, m_bVertEnabled = TRUE;
    BOOL m_bHorzShown = FALSE, m_bHorzEnabled = TRUE;
};

}  // namespace SOUI
