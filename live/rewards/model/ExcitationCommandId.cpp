/*
 * Helpers that reach the live client's role logic, own uid and texts, each with a fallback when
 * its source is absent or empty.
 */
#include "ExcitationCommandId.h"

#include "CDataCenter.h"
#include "CUILogic.h"
#include "Loglane.h"
#include "SApplication.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

bool SendExcitationNotice(int id, int uid, intptr_t data) {
    CUILogic* logic = LiveRoleLogic();
    if (logic == nullptr) {
        Loglane::ErrorLog("Rewards notice %d for uid %d dropped: no role logic", id, uid);
        return false;
    }
    logic->OnNormalCommand(id, uid, data);
    return true;
}

int GetExcitationOwnUid() {
    CDataCenter* data = LiveData();
    // A missing data centre gives uid 0, which callers pass on like any other.
    return data != nullptr ? data->GetUid() : 0;
}

std::wstring GetExcitationText(const wchar_t* name) {
    std::wstring text = SOUI::SApplication::ResolveText(SOUI::SStringW(name));
    // A name that resolves to nothing comes back itself, so the gap shows up as the name.
    return text.empty() ? std::wstring(name) : text;
}
