#include "CPluginButtonInfo.h"

#include "SWindow.h"

namespace KESTRIN {

int CPluginButtonInfo::Show(int show) {
    if (m_pButton != nullptr) {
        m_pButton->SetCheck(show != 0 ? TRUE : FALSE);
    }
    return 1;
}

}  // namespace KESTRIN
