// What a user does to the windows of this process: click a named control,
// type into it, pick a list row or a combo-box item. Clicks and typing take
// the host window's input road (the press and release at the control's
// centre, and the typed text, handed to SHostWnd::HandleUserInput, where the
// display's input arrives too: the host hit-tests and fires), so a scripted
// user and a person take the same path from there on. They are handed over
// on the host's thread, past the window's own message maps, which see the
// input of the display only. The scripted user (SUiScript) and the tests'
// SUiDriver act through these.
#pragma once

#include <vector>

#include "SWindow.h"

namespace SOUI {

class SHostWnd;

class SUiActions {
public:
    // The control named `name` below root (at any depth) when a user could
    // act on it now: shown and enabled; null otherwise.
    static SWindow* FindUsable(SWindow* root, const wchar_t* name);

    // Clicks the named control: a press and a release at its centre, handed
    // to its host. A control that no point of the host reaches (no host window,
    // covered, or of no size) is clicked directly. FALSE when there is none
    // or it cannot be clicked (hidden or disabled).
    static BOOL Click(SWindow* root, const wchar_t* name);
    // A mouse click on the window itself (event 8108), as on a host's root view.
    static BOOL ClickView(SWindow* view);
    // A right click on the named edit box: its context-menu event, then its
    // menu unless a handler cancelled it. TRUE when the menu showed.
    static BOOL RightClick(SWindow* root, const wchar_t* name);
    // Types text at the end of the named edit box: a click that gives it the
    // focus, then the text committed at once (SHostWnd::TypedTextMessage);
    // its change notice fires once for what was typed.
    static BOOL Type(SWindow* root, const wchar_t* name, const wchar_t* text);
    // The mouse entering (hover) or leaving the named control.
    static BOOL Hover(SWindow* root, const wchar_t* name, BOOL enter);
    // Selects a row of the named list view (or tile of a tile view) as a
    // click on it would.
    static BOOL SelectRow(SWindow* root, const wchar_t* name, int row);
    // Chooses an item of the named combo box as a user would (fires its
    // selection change). FALSE when there is none, the index is out of
    // range, or the box is hidden or disabled.
    static BOOL SelectItem(SWindow* root, const wchar_t* name, int item);

    // What a person reads in root's shown tree, as the automation reads it:
    // each shown control's text (an empty edit's grey hint in its place)
    // and its tip, with the control's name.
    struct ShownText {
        SStringW control;
        SStringW text;
    };
    static std::vector<ShownText> ShownTexts(SWindow* root);
    // Whether a text is a resource's name ("@string/x", "@color/y") rather
    // than a text for a person: "@", a lower-case word, "/".
    static BOOL IsResourceName(const SStringW& text);

private:
    static void _CollectShown(SWindow* w, std::vector<ShownText>* texts);
    // The host window and the client point at which a click reaches `w`;
    // FALSE when none does.
    static BOOL _AimAt(SWindow* w, SHostWnd** host, LPARAM* point);
};

}  // namespace SOUI
