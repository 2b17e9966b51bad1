// The drawn pop-up of SMenuEx: a top-level window owned by the menu's owner,
// one row per item, in which the menu's own item windows (with their texts
// and badges such as "updateFlag") are shown while it is open. The row under
// the pointer is highlighted; a click on a row chooses its id; a click on
// any other window of the thread, or Escape, closes it with no choice (the
// click is taken, as a menu takes it). Track runs its own loop until then.
#pragma once

#include <utility>
#include <vector>

#include "SHostWnd.h"
#include "SMessageLoop.h"

namespace SOUI {

class SMenuExWnd : public SHostWnd, public IMessageFilter {
public:
    using Items = std::vector<std::pair<int, SWindow*>>;

    // itemsRoot holds the items; they are lent to this window while it is
    // open and given back, in their order and place, before Track returns.
    SMenuExWnd(SWindow* itemsRoot, const Items& items, int itemHeight, int width);
    ~SMenuExWnd() override;

    // Opens at the screen point for the owner; the id chosen, or 0.
    int Track(int x, int y, HWND owner);

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // Destroyed from outside (its owner went): the items go back first.
    void OnDestroyHost() override;

private:
    void _LendItems();
    void _ReturnItems();
    void _SetHoverRow(int row);
    int _RowAt(CPoint pt) const;
    void _End(int id);

    SWindow* m_itemsRoot;
    Items m_items;
    std::vector<SStringW> m_savedPos;
    std::vector<SStringW> m_savedBkgnd;
    bool m_lent = false;
    int m_itemHeight;
    int m_width;
    int m_hoverRow = -1;
    int m_chosen = 0;
    bool m_ended = false;
    SMessageLoop* m_loop = nullptr;
};

}  // namespace SOUI
