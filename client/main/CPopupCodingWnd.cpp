#include "CPopupCodingWnd.h"

#include <memory>

#include "CPluginManagerEx.h"
#include "CPluginPageInfoMgr.h"
#include "CPluginTabPage.h"
#include "CefWnd.h"
#include "CefWndEvents.h"
#include "InProcessMessages.h"
#include "Loglane.h"
#include "PageFunctions.h"
#include "SCefPluginWrap.h"
#include "SControlCenter.h"
#include "SPluginPageContainer.h"

CPopupCodingWnd::CPopupCodingWnd() : SOUI::SHostWnd(L"LAYOUT:XML_POPUPBROWSER") {}

CPopupCodingWnd::~CPopupCodingWnd() {
    // The pages first: they close their tools while the window tree that
    // holds their browsers still exists.
    m_container.reset();
    m_title.clear();
}

BOOL CPopupCodingWnd::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        SetWindowPos(nullptr, 0, 0, work.right - work.left, work.bottom - work.top,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    CenterWindow(nullptr);
    _SetTitleText(m_title.empty() ? std::wstring(L"Kestrin") : m_title);
    CreatePages();
    SetForegroundWindow(m_hWnd);
    return 0;
}

void CPopupCodingWnd::_SetTitleText(const std::wstring& text) {
    if (SOUI::SWindow* title = FindChildByName2<SOUI::SWindow>(L"browtitle")) {
        title->SetWindowText(text.c_str());
    }
}

void CPopupCodingWnd::CreatePages() {
    SOUI::SWindow* host = FindChildByName2<SOUI::SWindow>(L"webcontainer");
    if (m_pages == nullptr || host == nullptr) {
        return;
    }
    SControlCenter* center = SControlCenter::GetInstance();
    m_container.reset(new KESTRIN::SPluginPageContainer());
    m_container->SetHostWindow(host);
    m_container->SetPluginManager(center != nullptr ? center->GetPluginManager() : nullptr);
    RECT rect = host->GetWindowRect();
    POINT origin{rect.left, rect.top};
    ::ClientToScreen(m_hWnd, &origin);
    rect.right += origin.x - rect.left;
    rect.bottom += origin.y - rect.top;
    rect.left = origin.x;
    rect.top = origin.y;

    bool created = false;
    for (CPluginPageInfo* description : m_pages->GetPageList()) {
        if (description == nullptr) {
            continue;
        }
        // The first page that can be made is the one shown.
        if (!created) {
            description->isDefault = 1;
        }
        KESTRIN::CPluginTabPage* page = m_container->CreatePage(*description, &rect, description->isDefault);
        if (page == nullptr) {
            Loglane::ErrorLog("CPopupCodingWnd::CreatePages: page %d of kind %d skipped", description->order,
                              description->showType);
            continue;
        }
        created = true;
        auto* web = dynamic_cast<KESTRIN::SCefPluginWrap*>(page);
        if (web == nullptr || web->GetCefWnd() == nullptr) {
            continue;
        }
        KESTRIN::CefWnd* browser = web->GetCefWnd();
        browser->GetEventSet()->subscribeEvent(
            KESTRIN::EVT_TITLE_CHANGE,
            SOUI::SlotFunctor([this](SOUI::EventArgs* e) { return OnPageTitle(e); }));
        browser->GetEventSet()->subscribeEvent(
            KESTRIN::EVT_WEBVIEW_NOTIFY,
            SOUI::SlotFunctor([this](SOUI::EventArgs* e) { return OnPageNotify(e); }));
        page->SetHostWnd(m_hWnd);
    }
}

bool CPopupCodingWnd::OnPageTitle(SOUI::EventArgs* evt) {
    auto* title = SOUI::sobj_cast<KESTRIN::EventTitleChange>(evt);
    if (title != nullptr && m_title.empty()) {
        _SetTitleText(title->title);
    }
    // Other subscribers still see the title.
    return false;
}

bool CPopupCodingWnd::OnPageNotify(SOUI::EventArgs* evt) {
    auto* notify = SOUI::sobj_cast<KESTRIN::EventWebViewNotify>(evt);
    if (notify == nullptr) {
        return true;
    }
    const KESTRIN::PageFunction* function = KESTRIN::FindPageFunction(std::wstring(notify->name.c_str()));
    if (function == nullptr) {
        return true;
    }
    switch (function->id) {
        case KESTRIN::PageFunctionId::ClientCloseCamera:
            if (m_container != nullptr) {
                if (KESTRIN::CPluginTabPage* page = m_container->FindPageByWnd(notify->hWnd, -1)) {
                    page->SendCommand(L"ListenClientCmd('{\"msg\":\"ClientCameraClosed\", \"data\":{}}')");
                }
            }
            break;
        case KESTRIN::PageFunctionId::NotifyError:
            if (m_ownerWnd != nullptr) {
                KESTRIN::PostRecord<1064>(m_ownerWnd, std::make_unique<std::wstring>(notify->data.c_str()));
            } else {
                Loglane::ErrorLog("CPopupCodingWnd::OnPageNotify: no owner for the page's error, dropped");
            }
            break;
        default:
            // "ClientOpenCamera", "NotifyExcitation" and the others: nothing
            // in the main client.
            break;
    }
    return true;
}

void CPopupCodingWnd::OnBtnClose() {
    ShowWindow(SW_HIDE);
    if (m_container != nullptr) {
        m_container->ClosePlugins();
    }
    if (m_ownerWnd == nullptr || m_closeReported) {
        return;
    }
    m_closeReported = KESTRIN::PostClosedWindow(m_ownerWnd, this) != FALSE;
}
