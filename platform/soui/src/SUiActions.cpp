/*
 * Acts on a window tree as a user would and reads the texts it shows. The actions find their
 * control by name under a root; Click and Type also need it usable, that is visible and enabled.
 * If a point in the control would really hit it, those two send mouse input through the host
 * window, otherwise they act on the control directly. FALSE means that the action found nothing
 * fit to act on.
 */
#include "SUiActions.h"

#include "SComboBox.h"
#include "SHostWnd.h"
#include "SListView.h"
#include "SRichEdit.h"

namespace SOUI {

// Both tests look up the whole parent chain, so an enabled button in a hidden or disabled panel is
// not usable.
SWindow* SUiActions::FindUsable(SWindow* root, const wchar_t* name) {
    SWindow* w = root ? root->FindChildByName(name) : nullptr;
    if (!w || !w->IsVisible(TRUE) || w->IsDisabled(TRUE)) {
        return nullptr;
    }
    return w;
}

std::vector<SUiActions::ShownText> SUiActions::ShownTexts(SWindow* root) {
    std::vector<ShownText> texts;
    // The whole chain is tested here once; below this point _CollectShown needs only each child's
    // own flag.
    if (root != nullptr && root->IsVisible(TRUE)) {
        _CollectShown(root, &texts);
    }
    return texts;
}

void SUiActions::_CollectShown(SWindow* w, std::vector<ShownText>* texts) {
    SStringW text = w->GetWindowText();
    if (text.empty()) {
        // An empty edit box shows its cue text, so that is what counts as seen.
        if (SRichEdit* edit = sobj_cast<SRichEdit>(w)) {
            text = edit->GetCueText();
        }
    }
    if (!text.empty()) {
        texts->push_back({w->GetName(), text});
    }
    // The tip is a second entry under the same control name.
    if (!w->GetToolTipText().empty()) {
        texts->push_back({w->GetName(), w->GetToolTipText()});
    }
    for (int i = 0; i < w->GetChildrenCount(); ++i) {
        SWindow* child = w->GetChild(i);
        if (child->IsVisible()) {
            _CollectShown(child, texts);
        }
    }
}

BOOL SUiActions::IsResourceName(const SStringW& text) {
    // Accepts an at sign, one or more lower-case letters, then a slash. For "@string/ok" the scan
    // stops at index 7 on the slash: TRUE. "@/ok" stops at index 1 and "@abc" runs to the end:
    // both FALSE.
    if (text.size() < 3 || text[0] != L'@') {
        return FALSE;
    }
    size_t i = 1;
    while (i < text.size() && text[i] >= L'a' && text[i] <= L'z') {
        ++i;
    }
    return i > 1 && i < text.size() && text[i] == L'/' ? TRUE : FALSE;
}

BOOL SUiActions::_AimAt(SWindow* w, SHostWnd** host, LPARAM* point) {
    ISwndContainer* container = w->GetContainer();
    HWND hwnd = container ? container->GetHostHwnd() : nullptr;
    SHostWnd* hostWnd = SHostWnd::FromHwnd(hwnd);
    if (hostWnd == nullptr || hostWnd == w) {
        return FALSE;
    }
    CRect rc = w->GetWindowRect();
    if (rc.IsRectEmpty()) {
        return FALSE;
    }
    const CPoint centre(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    // The host decides what a click at the centre reaches. If another window would take it there,
    // the caller must not send the mouse input.
    if (hostWnd->ClickTargetAt(centre) != w) {
        return FALSE;
    }
    *host = hostWnd;
    *point = MAKELPARAM(centre.x, centre.y);
    return TRUE;
}

BOOL SUiActions::Click(SWindow* root, const wchar_t* name) {
    SWindow* w = FindUsable(root, name);
    if (w == nullptr) {
        return FALSE;
    }
    SHostWnd* host = nullptr;
    LPARAM point = 0;
    if (!_AimAt(w, &host, &point)) {
        // The result is dropped: TRUE from Click says that the control was usable, not that a
        // handler took the command.
        w->FireCommand();
        return TRUE;
    }
    host->HandleUserInput(WM_LBUTTONDOWN, MK_LBUTTON, point);
    host->HandleUserInput(WM_LBUTTONUP, 0, point);
    return TRUE;
}

BOOL SUiActions::ClickView(SWindow* view) {
    if (!view || !view->IsVisible(TRUE)) {
        return FALSE;
    }
    EventSwndClick evt(view);
    view->FireEvent(evt);
    return TRUE;
}

BOOL SUiActions::RightClick(SWindow* root, const wchar_t* name) {
    SRichEdit* edit = root ? sobj_cast<SRichEdit>(root->FindChildByName(name)) : nullptr;
    if (!edit) {
        return FALSE;
    }
    CRect rc = edit->GetWindowRect();
    // One pixel inside the top left corner, so the point belongs to the edit box.
    return edit->ShowContextMenu(CPoint(rc.left + 1, rc.top + 1));
}

BOOL SUiActions::Type(SWindow* root, const wchar_t* name, const wchar_t* text) {
    SRichEdit* edit = sobj_cast<SRichEdit>(FindUsable(root, name));
    if (!edit) {
        return FALSE;
    }
    SHostWnd* host = nullptr;
    LPARAM point = 0;
    if (!_AimAt(edit, &host, &point)) {
        edit->TypeText(text);
        return TRUE;
    }
    host->HandleUserInput(WM_LBUTTONDOWN, MK_LBUTTON, point);
    host->HandleUserInput(WM_LBUTTONUP, 0, point);
    if (text != nullptr && *text != 0) {
        // The message carries the text but no control, which is why the click on the edit box goes
        // first.
        host->HandleUserInput(SHostWnd::TypedTextMessage(), reinterpret_cast<WPARAM>(text), 0);
    }
    return TRUE;
}

BOOL SUiActions::Hover(SWindow* root, const wchar_t* name, BOOL enter) {
    SWindow* w = root ? root->FindChildByName(name) : nullptr;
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

BOOL SUiActions::SelectRow(SWindow* root, const wchar_t* name, int row) {
    SListView* list = root ? sobj_cast<SListView>(root->FindChildByName(name)) : nullptr;
    if (!list || row < 0 || row >= list->GetItemCount()) {
        return FALSE;
    }
    list->SetSel(row, TRUE);
    return TRUE;
}

BOOL SUiActions::SelectItem(SWindow* root, const wchar_t* name, int item) {
    SComboBox* combo = root ? sobj_cast<SComboBox>(root->FindChildByName(name)) : nullptr;
    // The range of the item is left to SelectByUser, while SelectRow checks its row itself.
    return combo != nullptr && combo->SelectByUser(item);
}

}  // namespace SOUI
