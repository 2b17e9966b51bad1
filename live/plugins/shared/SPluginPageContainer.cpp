#include "SPluginPageContainer.h"

#include <algorithm>

#include "CefWnd.h"
#include "IPluginManager.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "SBrowserPluginWrap.h"
#include "SCefAndPluginOnePageWrap.h"
#include "SCefPluginWrap.h"
#include "SCefPopupPluginWrap.h"
#include "SPluginWrapWnd.h"
#include "SRealWnd.h"
#include "SThirdAppPluginWrap.h"
#include "SVideoPluginWrap.h"

namespace KESTRIN {

SPluginPageContainer::SPluginPageContainer() = default;

SPluginPageContainer::~SPluginPageContainer() {
    ClosePlugins();
}

CPluginTabPage* SPluginPageContainer::_CreateWebPage(const CPluginPageInfo& info, bool embedTool) {
    CefWnd* cefWnd = nullptr;
    SOUI::SRealWnd* realWnd = nullptr;
    int shared = 0;
    auto it = info.webId > 0 ? m_browserPages.find(info.webId) : m_browserPages.end();
    auto* previous = it != m_browserPages.end() ? dynamic_cast<SCefPluginWrap*>(it->second) : nullptr;
    if (previous != nullptr) {
        // One browser for every page of this webId.
        cefWnd = previous->GetCefWnd();
        realWnd = previous->GetRealWnd();
        previous->SetWndShared(1);
        shared = 1;
    } else {
        SOUI::SWindow* child =
            m_pParentWnd->CreateChildren(L"<realwnd pos=\"0, 0, -0, -0\" wndclass=\"cefWebPage\" />");
        realWnd = SOUI::sobj_cast<SOUI::SRealWnd>(child);
        cefWnd = realWnd != nullptr ? static_cast<CefWnd*>(realWnd->GetData()) : nullptr;
        if (cefWnd == nullptr) {
            Loglane::ErrorLog("SPluginPageContainer::CreatePage: no browser window for page %d", info.order);
            if (child != nullptr) {
                m_pParentWnd->DestroyChild(child);
            }
            return nullptr;
        }
    }
    if (!embedTool) {
        cefWnd->SetShowLoading(true);
    }
    SCefPluginWrap* page = nullptr;
    if (embedTool) {
        PluginHeader* tool = m_pPluginManager->GetPlugin(info.pCode);
        if (tool != nullptr && info.attachMode > 0) {
            tool->SetAttachMode(info.attachMode);
        }
        auto* both = new SCefAndPluginOnePageWrap(cefWnd, realWnd, info.url, info.isDefault, shared, tool);
        both->OpenTool();
        page = both;
    } else {
        page = new SCefPluginWrap(cefWnd, realWnd, info.url, info.isDefault, shared);
    }
    if (info.webId > 0) {
        m_browserPages[info.webId] = page;
    }
    return page;
}

CPluginTabPage* SPluginPageContainer::CreatePage(const CPluginPageInfo& info, const RECT* /*rect*/,
                                                 int showNow) {
    if (m_pParentWnd == nullptr || m_pPluginManager == nullptr) {
        Loglane::ErrorLog("SPluginPageContainer::CreatePage: no parent window or plug-in manager yet");
        return nullptr;
    }
    CPluginTabPage* page = nullptr;
    switch (info.showType) {
        case 0:
            page = _CreateWebPage(info, false);
            break;
        case 1:
            page = new SCefPopupPluginWrap(info.url, m_pParentWnd->GetHostHwnd());
            break;
        case 2:
            page = new SBrowserPluginWrap(info.url);
            break;
        case 3: {
            PluginHeader* tool = m_pPluginManager->GetPlugin(info.pCode);
            if (tool == nullptr) {
                Loglane::ErrorLog("SPluginPageContainer::CreatePage: no tool of code %d", info.pCode);
                return nullptr;
            }
            if (info.attachMode > 0) {
                tool->SetAttachMode(info.attachMode);
            }
            SOUI::SStringW xml = SOUI::SStringW::Fmt(L"<pluginWrapWnd pos=\"0, 0, -0, -0\" data=\"0x%p\" />",
                                                     static_cast<void*>(tool));
            auto* wrap = SOUI::sobj_cast<SPluginWrapWnd>(m_pParentWnd->CreateChildren(xml.c_str()));
            if (wrap == nullptr) {
                Loglane::ErrorLog("SPluginPageContainer::CreatePage: the tool page of code %d was not made",
                                  info.pCode);
                return nullptr;
            }
            if (info.openNow != 0) {
                wrap->OpenPlugin(L"");
            }
            page = wrap;
            break;
        }
        case 4:
            page = new SThirdAppPluginWrap(info.appName);
            break;
        case 5:
            page = _CreateWebPage(info, true);
            break;
        case 8: {
            SOUI::SStringW xml = SOUI::SStringW::Fmt(
                L"<realwnd name=\"videoRender\" pos=\"%s\" focusable=\"0\" "
                L"wndclass=\"CRealWndDlg_LIVEVIDEO\" "
                L"wndname=\"mainWindow\" />",
                L"0dp,0dp,-0dp,-0dp");
            auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(m_pParentWnd->CreateChildren(xml.c_str()));
            if (real == nullptr) {
                Loglane::ErrorLog("SPluginPageContainer::CreatePage: the video page was not made");
                return nullptr;
            }
            page = new SVideoPluginWrap(real);
            break;
        }
        default:
            Loglane::ErrorLog("SPluginPageContainer::CreatePage: unknown page kind %d", info.showType);
            return nullptr;
    }
    if (page == nullptr) {
        return nullptr;
    }
    for (int code : info.codes) {
        page->AddPlugin(m_pPluginManager->GetPlugin(code));
    }
    AddPage(info.order, page, showNow, info.isDefault);
    if (info.isDefault != 0) {
        m_bHasDefault = 1;
    }
    return page;
}

void SPluginPageContainer::AddPage(int id, CPluginTabPage* page, int show, int isDefault) {
    if (page == nullptr) {
        return;
    }
    CPluginTabPage* before = FindItem(id);
    if (before != nullptr && before != page) {
        if (m_pCurrent == before) {
            m_pCurrent = nullptr;
        }
        m_orphans.push_back(before);
    }
    AddItem(id, page);
    if (show != 0) {
        ShowItem(id);
    } else {
        page->SetShown(0);
    }
    if (GetHostWnd() != nullptr) {
        page->SetHostWnd(GetHostWnd());
    }
    if (isDefault != 0) {
        m_nDefaultPageId = id;
    }
}

CPluginTabPage* SPluginPageContainer::FindPageByWnd(HWND hwnd, int depth) {
    if (hwnd == nullptr || depth == 0) {
        return nullptr;
    }
    for (const auto& entry : m_items) {
        if (entry.second != nullptr && entry.second->GetHwnd() == hwnd) {
            return entry.second;
        }
    }
    if (depth == 1) {
        return nullptr;
    }
    for (const auto& entry : m_items) {
        if (auto* nested = dynamic_cast<SPluginPageContainer*>(entry.second)) {
            if (CPluginTabPage* found = nested->FindPageByWnd(hwnd, -1)) {
                return found;
            }
        }
    }
    return nullptr;
}

void SPluginPageContainer::SendPageCommand(int id, const wchar_t* text) {
    if (CPluginTabPage* page = FindItem(id)) {
        page->SendCommand(text);
    }
}

void SPluginPageContainer::HideRealWnd(HWND hwnd) {
    if (hwnd != nullptr && ::IsWindowVisible(hwnd)) {
        ::ShowWindow(hwnd, SW_HIDE);
        m_hiddenWnds.push_back(hwnd);
    }
}

void SPluginPageContainer::HideCurrentPage() {
    if (m_pCurrent == nullptr) {
        return;
    }
    if (auto* nested = dynamic_cast<SPluginPageContainer*>(m_pCurrent)) {
        nested->HideCurrentPage();
        return;
    }
    if (HWND hwnd = m_pCurrent->GetHwnd()) {
        HideRealWnd(hwnd);
    }
}

void SPluginPageContainer::RestoreHiddenPages() {
    if (auto* nested = dynamic_cast<SPluginPageContainer*>(m_pCurrent)) {
        nested->RestoreHiddenPages();
    }
    for (HWND hwnd : m_hiddenWnds) {
        ::ShowWindow(hwnd, SW_SHOW);
    }
    m_hiddenWnds.clear();
}

int SPluginPageContainer::GetPageType() {
    return m_pCurrent != nullptr ? m_pCurrent->GetPageType() : 0;
}

void SPluginPageContainer::OpenPlugins() {
    for (const auto& entry : std::map<int, CPluginTabPage*>(m_items)) {
        if (entry.second != nullptr) {
            entry.second->OpenPlugins();
        }
    }
}

void SPluginPageContainer::LoadPage() {
    if (m_pCurrent != nullptr) {
        m_pCurrent->LoadPage();
    }
}

void SPluginPageContainer::ReloadPage() {
    if (m_pCurrent != nullptr) {
        m_pCurrent->ReloadPage();
    }
}

void SPluginPageContainer::SendCommand(const wchar_t* text) {
    if (m_pCurrent != nullptr) {
        m_pCurrent->SendCommand(text);
    }
}

void SPluginPageContainer::Enable(bool enable) {
    if (m_pCurrent != nullptr) {
        m_pCurrent->Enable(enable);
    }
}

void SPluginPageContainer::ClosePlugins() {
    std::vector<CPluginTabPage*> pages;
    for (const auto& entry : m_items) {
        pages.push_back(entry.second);
    }
    for (CPluginTabPage* orphan : m_orphans) {
        // Once each, also a page that is both pushed out and registered anew.
        if (std::find(pages.begin(), pages.end(), orphan) == pages.end()) {
            pages.push_back(orphan);
        }
    }
    m_items.clear();
    m_orphans.clear();
    m_browserPages.clear();
    m_pCurrent = nullptr;
    for (CPluginTabPage* page : pages) {
        if (page == nullptr) {
            continue;
        }
        page->ClosePlugins();
        if (page->CanDelete()) {
            delete page;
        }
    }
}

void SPluginPageContainer::SetHostWnd(HWND hostWnd) {
    for (const auto& entry : m_items) {
        if (entry.second != nullptr) {
            entry.second->SetHostWnd(hostWnd);
        }
    }
    CPluginTabPage::SetHostWnd(hostWnd);
}

int SPluginPageContainer::Show(int show) {
    if (m_bHasDefault != 0 && show != 0) {
        SelectItem(m_nDefaultPageId);
        return 1;
    }
    return m_pCurrent != nullptr ? m_pCurrent->SetShown(show) : 1;
}

}  // namespace KESTRIN
