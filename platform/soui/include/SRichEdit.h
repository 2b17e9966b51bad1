// A (rich) edit box. The program sets its text; a user's typing (TypeText)
// or paste (Paste) replaces the selection at the caret and fires the edit
// notification (16000, EN_CHANGE). "maxBuf" limits what a user can put in
// (in characters; 0: no limit): typing and pasting stop at the limit.
// "cueText" is the grey hint an empty box shows. A right click raises the
// context-menu event first; the menu shows unless a handler cancels it.
#pragma once

#include "SEventCtxMenu.h"
#include "SWindow.h"

namespace SOUI {

class SRichEdit : public SWindow {
    SOUI_CLASS_NAME(SRichEdit, SWindow, L"richedit")
public:
    SRichEdit();
    // What a user typing at the caret does, one character after another.
    void TypeText(const wchar_t* text);
    // What a user pasting at the caret does.
    void Paste(const wchar_t* text);
    BOOL GetReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    // Setting the text leaves the caret at its end.
    void SetWindowText(const wchar_t* text) override;

    // The selection runs from the anchor to the caret; -1 stands for the
    // end of the text. SetSel(length, 0) selects all with the caret at the
    // start.
    void SetSel(long anchor, long caret);
    // The selection's first and last character positions.
    void GetSel(long& start, long& end) const;
    long GetCaret() const;
    int GetMaxBuf() const { return m_maxBuf; }
    SStringW GetCueText() const { return m_strCueText; }
    // EM_SETEVENTMASK and EM_GETEVENTMASK: the notifications asked for.
    DWORD GetEventMask() const { return m_dwEventMask; }
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;
    // What a right click at `pt` does: the context-menu event, then the
    // menu unless it was cancelled. TRUE when the menu showed.
    BOOL ShowContextMenu(const CPoint& pt);
    int GetMenusShown() const { return m_nMenusShown; }

private:
    void _Insert(const wchar_t* text);
    long _Clamp(long position) const;

    BOOL m_bReadOnly = FALSE;
    int m_maxBuf = 0;
    long m_anchor = 0;
    long m_caret = 0;
    SStringW m_strCueText;
    DWORD m_dwEventMask = 0;
    int m_nMenusShown = 0;
};

}  // namespace SOUI
