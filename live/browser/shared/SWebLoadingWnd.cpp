#include "SWebLoadingWnd.h"

namespace KESTRIN {

void SWebLoadingWnd::SetState(int state) {
    if (SOUI::SWindow* loading = FindChildByName(L"gifLoading")) {
        loading->SetVisible(state == 1, FALSE);
    }
    if (SOUI::SWindow* error = FindChildByName(L"loadingError")) {
        error->SetVisible(state == 3, FALSE);
    }
    SetVisible(state > 0, TRUE);
}

}  // namespace KESTRIN
