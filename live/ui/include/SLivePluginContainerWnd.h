// The plug-in page container of the live window: a window that holds one
// page per plug-in page of the lesson and is itself a page of the live
// window's page container. Pages are built as children of this window.
// SWindow comes first among the bases so that the container closes its
// pages (some of them child windows of this one) before SWindow destroys
// its children.
#pragma once

#include "SPluginPageContainer.h"
#include "SWindow.h"

namespace KESTRIN {

class SLivePluginContainerWnd : public SOUI::SWindow, public SPluginPageContainer {
    SOUI_CLASS_NAME(SLivePluginContainerWnd, SOUI::SWindow, L"pluginContainer")
public:
    SLivePluginContainerWnd() = default;
    ~SLivePluginContainerWnd() override = default;

    // Shown or hidden as a whole: the window, then the page on show.
    int Show(int show) override;
    // Shows the page of the id and tells the role logic whether a web page
    // is now on show; 0 (and the role logic untold) for an unknown id.
    int ShowItem(int id) override;
    // Hides the windows of every embedded-tool page, not only the current
    // one's, until RestoreHiddenPages.
    void HideCurrentPage() override;
    // A child of the window tree: a parent container never deletes it.
    bool CanDelete() override { return false; }

protected:
    int OnCreate(LPVOID) override;
};

}  // namespace KESTRIN
