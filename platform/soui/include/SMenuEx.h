// A pop-up menu from an "SMENU:" resource: <menu> with <item id="N"> entries
// whose child elements (texts, badges such as "updateFlag") become controls
// of the item. Items are found by id and can be removed; the menu opens at a
// point of the screen for an owner window, and the id chosen there reaches
// the owner as WM_COMMAND (id in the low word, 0 in the high word).
//
// On a display the menu opens as a drawn pop-up (rows with the items'
// controls, the row under the pointer highlighted) and the user's click
// chooses; a click elsewhere or Escape closes it with no choice. Headless it
// only logs that it was opened and chooses nothing. Tests may stand in for
// the user with a chooser, which then takes the place of the pop-up.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "SWindow.h"

namespace SOUI {

class SMenuEx {
public:
    SMenuEx();
    ~SMenuEx();
    SMenuEx(const SMenuEx&) = delete;
    SMenuEx& operator=(const SMenuEx&) = delete;

    // "SMENU:name"; FALSE (and an empty menu) when there is no such menu.
    BOOL LoadMenu(const wchar_t* resId);
    // The item's control; null for an id the menu does not hold.
    SWindow* GetMenuItem(int id);
    BOOL DeleteMenu(int id);
    // The ids in menu order.
    std::vector<int> GetItemIds() const;
    // Opens at the point; the chosen id is posted to the owner as WM_COMMAND.
    // The id, or 0 when nothing was chosen.
    int TrackPopupMenu(int x, int y, HWND owner);

    // Tests: the chooser that stands for the user (0 chooses nothing).
    using Chooser = std::function<int(SMenuEx& menu, int x, int y)>;
    static void SetChooserForTesting(Chooser chooser);

private:
    int _TrackDrawn(int x, int y, HWND owner);

    std::unique_ptr<SWindow> m_root;
    std::vector<std::pair<int, SWindow*>> m_items;
    // The rows' height and the menu's width, as the menu resource gives them.
    SStringW m_itemHeight;
    SStringW m_width;
};

}  // namespace SOUI
