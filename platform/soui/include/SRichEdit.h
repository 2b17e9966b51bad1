// A (rich) edit box. The program sets its text; a user's typing (TypeText)
// or paste (Paste) replaces the selection at the caret and fires the edit
// notification (16000, EN_CHANGE). "maxBuf" limits what a user can put in
// (in characters; 0: no limit): typing and pasting stop at the limit.
#pragma once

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

private:
    void _Insert(const wchar_t* text);
    long _Clamp(long position) const;

    BOOL m_bReadOnly = FALSE;
    int m_maxBuf = 0;
    long m_anchor = 0;
    long m_caret = 0;
};

}  // namespace SOUI
