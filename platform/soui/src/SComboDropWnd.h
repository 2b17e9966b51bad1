// The drop-down list of a combo box, as a real pop-up window: a click on a
// closed combo box opens it below the box with one row per item (the chosen
// one marked); a click on a row chooses that item as a user would
// (EventCBSelChange) and closes it, as do Escape, a press elsewhere in the
// host and the host's end. One open list per UI thread.
#pragma once

#include <windows.h>

#include "SComboBox.h"

namespace SOUI {

class SComboDropWnd {
public:
    static const wchar_t* ClassName();
    // The height of a row, in pixels.
    static const int kRowHeight = 24;

    static void Open(HWND host, SComboBox* combo);
    // Closes the list of `host` (every list for nullptr).
    static void Close(HWND host);

private:
    static LRESULT CALLBACK _WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void _Paint(HWND window);
    static void _Choose(int row);
};

}  // namespace SOUI
