/*
 * Reads the own uid from the live data, and passes attribute texts to a window only when they
 * differ from its current ones or are empty.
 */
#include "VideoUiAccess.h"

#include "CUILogic.h"
#include "LiveAccess.h"

namespace KESTRIN {

int VideoOwnUid() {
    CDataCenter* data = LiveData();
    return data != nullptr ? data->GetUid() : 0;
}

void SetAttributeIfChanged(SOUI::SWindow* wnd, const wchar_t* name, const SOUI::SStringW& value,
                           BOOL bLoading) {
    if (wnd == nullptr) {
        return;
    }
    SOUI::SStringW key(name);
    // An empty value is set every time, so an empty answer from GetAttribute never suppresses a
    // set.
    if (!value.empty() && wnd->GetAttribute(key) == value) {
        return;
    }
    wnd->SetAttribute(key, value, bLoading);
}

void SetAttributeIfChanged(SOUI::SWindow* wnd, const wchar_t* name, const wchar_t* value, BOOL bLoading) {
    if (wnd == nullptr || value == nullptr) {
        return;
    }
    SOUI::SStringW key(name);
    if (*value != L'\0' && wnd->GetAttribute(key) == value) {
        return;
    }
    wnd->SetAttribute(key, value, bLoading);
}

}  // namespace KESTRIN
