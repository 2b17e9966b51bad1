// What a user does to the headless UI, for tests: click a named control,
// type into it, pick a list row. The actions are the library's own
// (SUiActions), which a scripted user takes too.
#pragma once

#include "SUiActions.h"
#include "SWindow.h"

namespace SOUI {

class SUiDriver {
public:
    // Clicks the control named `name` below root (at any depth). FALSE when
    // there is none or it cannot be clicked (hidden or disabled).
    static BOOL Click(SWindow* root, const wchar_t* name) { return SUiActions::Click(root, name); }
    // A mouse click on the window itself (event 8108), as on a host's root view.
    static BOOL ClickView(SWindow* view) { return SUiActions::ClickView(view); }
    // A right click on the named edit box: its context-menu event, then its
    // menu unless a handler cancelled it. TRUE when the menu showed.
    static BOOL RightClick(SWindow* root, const wchar_t* name) { return SUiActions::RightClick(root, name); }
    // Types text at the end of the named edit box (fires its change notice).
    static BOOL Type(SWindow* root, const wchar_t* name, const wchar_t* text) {
        return SUiActions::Type(root, name, text);
    }
    // The mouse entering (hover) or leaving the named control.
    static BOOL Hover(SWindow* root, const wchar_t* name, BOOL enter) {
        return SUiActions::Hover(root, name, enter);
    }
    // Selects a row of the named list view as a click on it would.
    static BOOL SelectRow(SWindow* root, const wchar_t* name, int row) {
        return SUiActions::SelectRow(root, name, row);
    }
    // Chooses an item of the named combo box as a user would (fires its
    // selection change). FALSE when there is none, the index is out of
    // range, or the box is hidden or disabled.
    static BOOL SelectItem(SWindow* root, const wchar_t* name, int item) {
        return SUiActions::SelectItem(root, name, item);
    }
    // Selects a tile of the named tile view as a click on it would.
    static BOOL SelectTile(SWindow* root, const wchar_t* name, int tile) {
        return SelectRow(root, name, tile);
    }
};

}  // namespace SOUI
