// A (rich) edit box. The program sets its text; a user's typing (TypeText)
// changes the text and fires the edit notification (16000, EN_CHANGE).
#pragma once

#include "SWindow.h"

namespace SOUI {

class SRichEdit : public SWindow {
    SOUI_CLASS_NAME(SRichEdit, SWindow, L"richedit")
public:
    SRichEdit();
    // What a user typing at the end of the text does.
    void TypeText(const wchar_t* text);
    BOOL GetReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;

private:
    BOOL m_bReadOnly = FALSE;
};

}  // namespace SOUI
