// The page container of the plug-in area: builds pages from page
// descriptions, registers them under their ids and shows one at a time. It
// is itself a tab page, so page containers nest. The live windows derive
// from it; they give it the window under which page windows are made
// (SetHostWindow) and the plug-in manager (SetPluginManager) before any page
// is built.
#pragma once

#include <map>
#include <vector>

#include "CPluginPageInfo.h"
#include "CPluginTabPage.h"
#include "IPageContainer.h"

class IPluginManager;

namespace SOUI {
class SWindow;
}

namespace KESTRIN {

class SPluginPageContainer : public virtual CPluginTabPage, public virtual IPageContainer<CPluginTabPage> {
public:
    SPluginPageContainer();
    // Closes every page (deleting those it may).
    ~SPluginPageContainer() override;

    void SetPluginManager(IPluginManager* manager) { m_pPluginManager = manager; }
    void SetHostWindow(SOUI::SWindow* parent) { m_pParentWnd = parent; }
    SOUI::SWindow* GetHostWindow() const { return m_pParentWnd; }

    // Builds the page of a description and registers it under its order;
    // null (nothing registered) without parent window or plug-in manager,
    // for an unknown kind or when the page could not be made. The rectangle
    // is not used.
    CPluginTabPage* CreatePage(const CPluginPageInfo& info, const RECT* rect, int showNow);
    void AddPage(int id, CPluginTabPage* page, int show, int isDefault);
    CPluginTabPage* FindPage(int id) { return FindItem(id); }
    // The page whose window is hwnd; depth 1 looks at this container's pages
    // only, any other non-zero depth also into nested containers.
    CPluginTabPage* FindPageByWnd(HWND hwnd, int depth);
    void SendPageCommand(int id, const wchar_t* text);
    // Hides a visible native window and remembers it.
    void HideRealWnd(HWND hwnd);
    // Hides the current page's native window (in a nested container, its
    // current page's) until RestoreHiddenPages.
    virtual void HideCurrentPage();
    virtual void RestoreHiddenPages();

    int HasDefault() const { return m_bHasDefault; }
    int GetDefaultPageId() const { return m_nDefaultPageId; }
    CPluginTabPage* GetCurrentPage() const { return m_pCurrent; }

    // ---- page
    int GetPageType() override;
    void OpenPlugins() override;
    void LoadPage() override;
    void ReloadPage() override;
    void ClosePlugins() override;
    void SendCommand(const wchar_t* text) override;
    HWND GetHwnd() override { return nullptr; }
    void Enable(bool enable) override;
    bool CanDelete() override { return true; }
    void SetHostWnd(HWND hostWnd) override;
    int Show(int show) override;

private:
    CPluginTabPage* _CreateWebPage(const CPluginPageInfo& info, bool embedTool);

    int m_bHasDefault = 0;
    std::vector<HWND> m_hiddenWnds;
    int m_nDefaultPageId = -1;
    IPluginManager* m_pPluginManager = nullptr;
    SOUI::SWindow* m_pParentWnd = nullptr;
    std::map<int, CPluginTabPage*> m_browserPages;
    // Pages that a later page pushed out of their id: out of the id map, but
    // still closed (and deleted when deletable) with the container.
    std::vector<CPluginTabPage*> m_orphans;
};

}  // namespace KESTRIN
