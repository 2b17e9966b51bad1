#include "CUILogic.h"

#include "Loglane.h"
#include "StringHelper.h"
#include "SControlCenter.h"

void CUILogic::OnCommand(int id, intptr_t /*first*/, intptr_t /*second*/) {
    if (id != 13) {
        return;
    }
    HWND live = m_liveWnd;
    if (live == nullptr && SControlCenter::GetInstance() != nullptr &&
        SControlCenter::GetInstance()->GetDataCenter() != nullptr) {
        live = SControlCenter::GetInstance()->GetDataCenter()->GetMainHwnd();
    }
    if (live == nullptr || !PostMessageW(live, WM_LIVE_START_WORKER, 0, 0)) {
        Loglane::ErrorLog("CUILogic::OnCommand(13) no live window");
    }
}

void CUILogic::OnNormalCommand(int id, int uid, intptr_t value) {
    Loglane::InfoLog("CUILogic::OnNormalCommand(%d, %u, %ld)", id, static_cast<uint32_t>(uid), static_cast<long>(value));
}

int CUILogic::ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type) {
    // The message box window itself comes with the live window's dialogs;
    // until then the notice is logged and answered as OK.
    Loglane::InfoLog("CUILogic::ShowMessageBox(%s, %s, %d)", UnicodeToUtf8(caption != nullptr ? caption : L"").c_str(),
                     UnicodeToUtf8(text != nullptr ? text : L"").c_str(), type);
    return 1;
}
