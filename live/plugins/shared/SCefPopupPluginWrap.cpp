#include "SCefPopupPluginWrap.h"

#include "CDefaultBrowser.h"
#include "Loglane.h"
#include "PopupWebWnd.h"
#include "StringHelper.h"

namespace KESTRIN {

int SCefPopupPluginWrap::Show(int show) {
    if (show == 0 || m_hParent == nullptr) {
        return 1;
    }
    if (!CDefaultBrowser::IsOpenableUrl(m_strUrl)) {
        Loglane::ErrorLog("SCefPopupPluginWrap: not an http(s) address, no popup: %s",
                          UnicodeToUtf8(m_strUrl.substr(0, 120)).c_str());
        return 1;
    }
    auto* popup = new PopupWebWnd();
    popup->SetUrl(m_strUrl);
    popup->SetOwnerWnd(m_hParent);
    if (popup->Create(m_hParent, WS_POPUP, 0, 0, 0, 0, 0) == nullptr) {
        delete popup;
        return 1;
    }
    popup->SendMessage(WM_INITDIALOG, 0, 0);
    popup->ShowWindow(SW_SHOW);
    return 1;
}

}  // namespace KESTRIN
