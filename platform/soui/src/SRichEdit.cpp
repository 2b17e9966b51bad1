#include "SRichEdit.h"

namespace SOUI {

SRichEdit::SRichEdit() {
    m_evtSet.addEvent(EVT_RE_NOTIFY, EventRENotify::GetClassName());
}

void SRichEdit::TypeText(const wchar_t* text) {
    if (!text || !*text || m_bReadOnly || IsDisabled(TRUE)) {
        return;
    }
    SetWindowText((GetWindowText() + text).c_str());
    EventRENotify evt(this);
    evt.iNotify = EN_CHANGE;
    FireEvent(evt);
}

BOOL SRichEdit::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"readOnly") {
        m_bReadOnly = value != L"0" && SStringW(value).CompareNoCase(L"false") != 0;
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

}  // namespace SOUI
