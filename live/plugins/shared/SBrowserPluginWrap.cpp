#include "SBrowserPluginWrap.h"

#include "CDefaultBrowser.h"

namespace KESTRIN {

int SBrowserPluginWrap::Show(int show) {
    if (show != 0 && m_nOpened == 0) {
        m_nOpened = CDefaultBrowser().OpenUrl(m_strUrl) != 0 ? 1 : 0;
    }
    return 1;
}

}  // namespace KESTRIN
