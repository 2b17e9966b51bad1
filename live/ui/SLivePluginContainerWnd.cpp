#include "SLivePluginContainerWnd.h"
#include "LiveAccess.h"

#include "CPluginManager.h"
#include "CUILogic.h"
#include "SCefPluginWrap.h"
#include "SControlCenter.h"
#include "SPluginWrapWnd.h"

namespace KESTRIN {

int SLivePluginContainerWnd::OnCreate(LPVOID) {
    SetHostWindow(this);
    SControlCenter* center = SControlCenter::GetInstance();
    SetPluginManager(center != nullptr ? center->GetPluginManager() : nullptr);
    SetMsgHandled(FALSE);
    return 0;
}

int SLivePluginContainerWnd::Show(int show) {
    SetVisible(show != 0 ? TRUE : FALSE, TRUE);
    return SPluginPageContainer::Show(show);
}

int SLivePluginContainerWnd::ShowItem(int id) {
    if (SPluginPageContainer::ShowItem(id) == 0) {
        return 0;
    }
    if (CUILogic* role = LiveRoleLogic()) {
        role->SetCefPageActive(dynamic_cast<SCefPluginWrap*>(m_pCurrent) != nullptr ? 1 : 0);
    }
    return 1;
}

void SLivePluginContainerWnd::HideCurrentPage() {
    for (const auto& entry : GetItems()) {
        if (dynamic_cast<SPluginWrapWnd*>(entry.second) != nullptr) {
            HideRealWnd(entry.second->GetHwnd());
        }
    }
}

}  // namespace KESTRIN
