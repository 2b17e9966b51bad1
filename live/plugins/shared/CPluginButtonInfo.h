// One tab button of a button container: checked while its tab is shown.
#pragma once

#include "ITabWrapItem.h"

namespace SOUI {
class SWindow;
}

namespace KESTRIN {

class CPluginButtonInfo : public virtual ITabWrapItem {
public:
    CPluginButtonInfo(SOUI::SWindow* button, int userData) : m_pButton(button), m_nUserData(userData) {}
    ~CPluginButtonInfo() override = default;

    // Checks or unchecks the button. 1.
    int Show(int show) override;

    SOUI::SWindow* GetButton() const { return m_pButton; }
    int GetUserData() const { return m_nUserData; }

private:
    SOUI::SWindow* m_pButton;  // not owned
    int m_nUserData;
};

}  // namespace KESTRIN
