// The coding window that the schedule page's "openLesson" opens: the
// lesson's tool pages (web pages and embedded programming tools) in a page
// container filling "webcontainer", under a title bar ("browtitle") with a
// close button. Its pages' "NotifyError" reaches the owner (the main window)
// as 1064; closing it closes every page's tools and posts 1065 with this
// window to the owner, which destroys and deletes it.
#pragma once

#include <memory>
#include <string>

#include "SHostWnd.h"

class CPluginPageInfoMgr;

namespace KESTRIN {
class SPluginPageContainer;
}

namespace SOUI {
class EventArgs;
}

class CPopupCodingWnd : public SOUI::SHostWnd {
public:
    CPopupCodingWnd();
    ~CPopupCodingWnd() override;

    // Before Create. The page list is read only while WM_INITDIALOG runs.
    void SetTitle(const std::wstring& title) { m_title = title; }
    void SetPageInfoMgr(CPluginPageInfoMgr* pages) { m_pages = pages; }
    void SetOwnerWnd(HWND owner) { m_ownerWnd = owner; }

    KESTRIN::SPluginPageContainer* GetPageContainer() const { return m_container.get(); }

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void CreatePages();
    bool OnPageTitle(SOUI::EventArgs* evt);
    bool OnPageNotify(SOUI::EventArgs* evt);
    void OnBtnClose();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    CHAIN_EVENT_MAP(SOUI::SHostWnd)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CPopupCodingWnd)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    void _SetTitleText(const std::wstring& text);

    std::wstring m_title;
    HWND m_ownerWnd = nullptr;
    CPluginPageInfoMgr* m_pages = nullptr;
    std::unique_ptr<KESTRIN::SPluginPageContainer> m_container;
    // The owner deletes the window when told it closed: it is told once.
    bool m_closeReported = false;
};
