#include "SCefAndPluginOnePageWrap.h"

#include "PluginHeader.h"

namespace KESTRIN {

PluginCallBack* QuietPluginCallBack() {
    // The tool outlives the page that started it; its notices go to a
    // listener that lives as long as the process and ignores them.
    static PluginCallBack* quiet = new PluginCallBack();
    return quiet;
}

SCefAndPluginOnePageWrap::SCefAndPluginOnePageWrap(CefWnd* cefWnd, SOUI::SRealWnd* realWnd,
                                                   const std::wstring& url, int isDefault, int shared,
                                                   PluginHeader* tool)
    : SCefPluginWrap(cefWnd, realWnd, url, isDefault, shared), m_pTool(tool) {}

int SCefAndPluginOnePageWrap::Show(int show) {
    OpenTool();
    return SCefPluginWrap::Show(show);
}

void SCefAndPluginOnePageWrap::OpenTool() {
    if (m_nOpened != 0 || m_pTool == nullptr) {
        return;
    }
    m_nOpened = 1;
    m_pTool->Open(PluginHostInfo(), QuietPluginCallBack());
}

}  // namespace KESTRIN
