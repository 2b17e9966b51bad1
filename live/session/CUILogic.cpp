#include "CUILogic.h"

#include "Loglane.h"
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
