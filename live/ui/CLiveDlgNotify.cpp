// The live window's page notices, camera control, recording, application
// sharing and log upload.
#include "CLiveDlg.h"

#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"

LRESULT CLiveDlg::OnOwnedTextNotice(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(wParam));
    Loglane::InfoLog("CLiveDlg::OnWebNotice(%u, %zu)", message, text ? text->size() : static_cast<size_t>(0));
    return 0;
}

bool CLiveDlg::OnPageNotify(SOUI::EventArgs* /*args*/) { return true; }

bool CLiveDlg::OnPageLoadEnd(SOUI::EventArgs* /*args*/) { return true; }

void CLiveDlg::ControlCamera(bool /*open*/) {}

void CLiveDlg::NotifyPageCameraClosed() {}

void CLiveDlg::UpdateRecordButton() {}

void CLiveDlg::UpdateShareAppButton() {}
