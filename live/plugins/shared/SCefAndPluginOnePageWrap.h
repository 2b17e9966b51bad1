// A web page in an embedded browser with a tool started beside it (not
// embedded). The tool is opened once, when the page is built; it keeps
// running when the page closes.
#pragma once

#include "PluginCallBack.h"
#include "SCefPluginWrap.h"

namespace KESTRIN {

// A listener for tools that a page starts but does not follow: it lives as
// long as the process, so a tool that outlives its page never calls into a
// page that is gone.
PluginCallBack* QuietPluginCallBack();

class SCefAndPluginOnePageWrap : public SCefPluginWrap, public PluginCallBack {
public:
    SCefAndPluginOnePageWrap(CefWnd* cefWnd, SOUI::SRealWnd* realWnd, const std::wstring& url, int isDefault,
                             int shared, PluginHeader* tool);
    ~SCefAndPluginOnePageWrap() override = default;

    int GetPageType() override { return 5; }
    // OpenTool, then the web page's own showing.
    int Show(int show) override;
    // Opens the tool (without host window) once.
    void OpenTool();
    PluginHeader* GetTool() const { return m_pTool; }

private:
    int m_nOpened = 0;
    PluginHeader* m_pTool;
};

}  // namespace KESTRIN
