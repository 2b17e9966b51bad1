// The base of every tab page of the plug-in area: web pages, links, external
// programs, the live video and embedded tools. A page may host tools that
// are opened and closed with it, and, while shown, may make the container's
// host window an owned window of its own window (so that an embedded tool
// window stays above it).
#pragma once

#include <windows.h>

#include <vector>

#include "ITabWrapItem.h"

class PluginHeader;

namespace KESTRIN {

class CPluginTabPage : public virtual ITabWrapItem {
public:
    CPluginTabPage() = default;
    ~CPluginTabPage() override = default;
    CPluginTabPage(const CPluginTabPage&) = delete;
    CPluginTabPage& operator=(const CPluginTabPage&) = delete;

    // The page kind (as the page description's showType).
    virtual int GetPageType() = 0;
    // Opens every hosted tool without host window or callback.
    virtual void OpenPlugins();
    virtual void LoadPage() {}
    virtual void ReloadPage() {}
    // Gives the host window its owner back, then closes every hosted tool.
    virtual void ClosePlugins();
    virtual void SendCommand(const wchar_t* /*text*/) {}
    // The page's native window, or null.
    virtual HWND GetHwnd() { return nullptr; }
    virtual void Enable(bool enable);
    // Whether the container deletes the page when it closes it.
    virtual bool CanDelete() { return true; }
    // The window that a page with the owner link re-owns while shown.
    virtual void SetHostWnd(HWND hostWnd);

    // Re-owns the host window (with the owner link) and gives the page's
    // window the focus when showing. 1.
    int Show(int show) override;

    // A further tool that opens and closes with the page (null is ignored).
    void AddPlugin(PluginHeader* plugin);
    const std::vector<PluginHeader*>& GetPlugins() const { return m_plugins; }
    HWND GetHostWnd() const { return m_hHostWnd; }
    int IsHostWndOwned() const { return m_bOwnerSet; }

protected:
    // Enables or disables a window when its state differs.
    static void EnableWnd(HWND window, bool enable);
    void _AttachHostWnd();
    void _DetachHostWnd();

    int m_bOwnerLink = 0;
    int m_bOwnerSet = 0;
    HWND m_hHostWnd = nullptr;
    HWND m_hSavedOwner = nullptr;
    std::vector<PluginHeader*> m_plugins;

private:
    bool m_bOwnerSaved = false;
};

}  // namespace KESTRIN
