#include "SPluginWrapPage.h"

#include "PluginHeader.h"
#include "SCefAndPluginOnePageWrap.h"

namespace KESTRIN {

void SPluginWrapPage::OpenPlugins() {
    if (m_pTool != nullptr) {
        m_pTool->Open(PluginHostInfo(), QuietPluginCallBack());
    }
}

int SPluginWrapPage::Show(int show) {
    if (m_pTool != nullptr) {
        m_pTool->ShowPlugin(show);
    }
    return CPluginTabPage::Show(show);
}

}  // namespace KESTRIN
