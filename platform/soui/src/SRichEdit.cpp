/*
 * Holds the text editing state of a rich edit control: selection, caret, length limit and
 * read-only flag. Typing and pasting both go through _Insert, which replaces the selection and
 * fires EN_CHANGE. The selection is kept as an anchor and a caret in either order, and readers get
 * it clamped to the current text through _Clamp.
 */
#include "SRichEdit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "SApplication.h"

namespace SOUI {

SRichEdit::SRichEdit() {
    m_evtSet.addEvent(EVT_RE_NOTIFY, EventRENotify::GetClassName());
    m_evtSet.addEvent(EVT_CTXMENU, EventCtxMenu::GetClassName());
}

void SRichEdit::TypeText(const wchar_t* text) {
    _Insert(text);
}

void SRichEdit::Paste(const wchar_t* text) {
    _Insert(text);
}

void SRichEdit::_Insert(const wchar_t* text) {
    if (!text || !*text || m_bReadOnly || IsDisabled(TRUE)) {
        return;
    }
    std::wstring current = GetWindowText().c_str();
    long start = 0;
    long end = 0;
    GetSel(start, end);
    std::wstring typed = text;
    if (m_maxBuf > 0) {
        // What stays of the text around the selection counts against the
        // limit; the rest of the typed or pasted text is refused.
        long kept = static_cast<long>(current.size()) - (end - start);
        // With 8 characters, a selection from 2 to 5 and a limit of 10, kept is 5 and room is 5.
        // Text already over the limit gives room 0, not a negative size.
        long room = std::max(0L, static_cast<long>(m_maxBuf) - kept);
        if (static_cast<long>(typed.size()) > room) {
            typed.resize(static_cast<size_t>(room));
        }
    }
    // Nothing fitted, so the selected text stays and no event is fired.
    if (typed.empty()) {
        return;
    }
    current.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), typed);
    _SetTextAsIs(current);
    // The selection collapses to a caret just behind the inserted text.
    m_anchor = m_caret = start + static_cast<long>(typed.size());
    EventRENotify evt(this);
    evt.iNotify = EN_CHANGE;
    FireEvent(evt);
}

void SRichEdit::SetWindowText(const wchar_t* text) {
    SWindow::SetWindowText(text);
    m_anchor = m_caret = static_cast<long>(GetWindowText().GetLength());
}

long SRichEdit::_Clamp(long position) const {
    long length = static_cast<long>(GetWindowText().GetLength());
    // A negative position means the end of the text, so SetSel(0, -1) selects everything.
    return position < 0 || position > length ? length : position;
}

void SRichEdit::SetSel(long anchor, long caret) {
    m_anchor = _Clamp(anchor);
    m_caret = _Clamp(caret);
}

void SRichEdit::GetSel(long& start, long& end) const {
    // Clamped again on reading, since the text may have become shorter after the positions were
    // stored.
    long anchor = _Clamp(m_anchor);
    long caret = _Clamp(m_caret);
    start = std::min(anchor, caret);
    end = std::max(anchor, caret);
}

long SRichEdit::GetCaret() const {
    return _Clamp(m_caret);
}

BOOL SRichEdit::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"readOnly") {
        m_bReadOnly = value != L"0" && SStringW(value).CompareNoCase(L"false") != 0;
    } else if (name == L"cueText") {
        m_strCueText = SApplication::ResolveText(value);
    } else if (name == L"maxBuf") {
        long limit = wcstol(value.c_str(), nullptr, 10);
        // Zero stands for no limit; negative, too large or non-numeric values all end up there.
        m_maxBuf = limit > 0 && limit < 0x7fffffff ? static_cast<int>(limit) : 0;
        return TRUE;
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

}  // namespace SOUI
