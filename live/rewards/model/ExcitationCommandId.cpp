#include "ExcitationCommandId.h"

#include "CDataCenter.h"
#include "CUILogic.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SControlCenter.h"

bool SendExcitationNotice(int id, int uid, intptr_t data) {
    SControlCenter* center = SControlCenter::GetInstance();
    CUILogic* logic = center != nullptr ? center->GetUILogic() : nullptr;
    if (logic == nullptr) {
        Loglane::ErrorLog("Rewards notice %d for uid %d dropped: no role logic", id, uid);
        return false;
    }
    logic->OnNormalCommand(id, uid, data);
    return true;
}

int GetExcitationOwnUid() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr && center->GetDataCenter() != nullptr ? center->GetDataCenter()->GetUid() : 0;
}

std::wstring GetExcitationText(const wchar_t* name) {
    std::wstring text = SOUI::SApplication::ResolveText(SOUI::SStringW(name));
    return text.empty() ? std::wstring(name) : text;
}
