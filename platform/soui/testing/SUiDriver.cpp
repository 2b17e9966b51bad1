/*
 * Plays a user's actions on a window tree: most methods look a control up by name below a root,
 * check that it can take the action, then fire the event or call the control's own method. A null
 * root or an unknown name gives FALSE, and nothing is fired.
 */
#include "SUiDriver.h"

#include "SComboBox.h"
#include "SListView.h"
#include "SRichEdit.h"

namespace SOUI {

BOOL SUiDriver::Click(SWindow* root, const wchar_t* name) {
    SWindow* w = root ? root->FindChildByName(name) : nullptr;
    if (!w || !w->IsVisible(TRUE) || w->IsDisabled(TRUE)) {
        return FALSE;
    }
    w->FireCommand();
    return TRUE;
}

BOOL SUiDriver::ClickView(SWindow* view) {
    if (!view || !view->IsVisible(TRUE)) {
        return FALSE;
    }
    EventSwndClick evt(view);
    view->FireEvent(evt);
    return TRUE;
}

BOOL SUiDriver::Type(SWindow* root, const wchar_t* name, const wchar_t* text) {
    // The cast gives null when the named control is not an edit box, so a wrong type fails like a
    // missing name.
    SRichEdit* edit = root ? sobj_cast<SRichEdit>(root->FindChildByName(name)) : nullptr;
    if (!edit || !edit->IsVisible(TRUE) || edit->IsDisabled(TRUE)) {
        return FALSE;
    }
    edit->TypeText(text);
    return TRUE;
}

BOOL SUiDriver::Hover(SWindow* root, const wchar_t* name, BOOL enter) {
    SWindow* w = root ? root->FindChildByName(name) : nullptr;
    // Unlike Click, a disabled control is accepted here.
    if (!w || !w->IsVisible(TRUE)) {
        return FALSE;
    }
    if (enter) {
        EventSwndMouseHover evt(w);
        w->FireEvent(evt);
    } else {
        EventSwndMouseLeave evt(w);
        w->FireEvent(evt);
    }
    return TRUE;
}

BOOL SUiDriver::SelectRow(SWindow* root, const wchar_t* name, int row) {
    SListView* list = root ? sobj_cast<SListView>(root->FindChildByName(name)) : nullptr;
    // Rows count from 0, so an empty list refuses every row.
    if (!list || row < 0 || row >= list->GetItemCount()) {
        return FALSE;
    }
    list->SetSel(row, TRUE);
    return TRUE;
}

BOOL SUiDriver::SelectItem(SWindow* root, const wchar_t* name, int item) {
    SComboBox* combo = root ? sobj_cast<SComboBox>(root->FindChildByName(name)) : nullptr;
    // The index is not checked here; SelectByUser's answer is returned.
    return combo != nullptr && combo->SelectByUser(item);
}

}  // namespace SOUI
