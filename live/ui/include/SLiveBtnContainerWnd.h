// The plug-in button strip: one image button per page, side by side, in
// five styles used in turn. Bound to a page container, a click on a button
// shows its page and a page shown by other means checks its button.
#pragma once

#include <utility>
#include <vector>

#include "SPluginButtonWrapContainer.h"
#include "SWindow.h"

namespace KESTRIN {

class SLiveBtnContainerWnd : public SOUI::SWindow, public SPluginButtonWrapContainer {
    SOUI_CLASS_NAME(SLiveBtnContainerWnd, SOUI::SWindow, L"btnContainerWnd")
public:
    SLiveBtnContainerWnd();
    ~SLiveBtnContainerWnd() override = default;

    using SPluginButtonWrapContainer::AddButton;
    // Adds the button of a page after the last one; nothing (and the
    // counters unchanged) when the button cannot be made.
    void AddButton(int id, const SOUI::SStringW& text);

    int GetButtonCount() const { return m_buttonCount; }

private:
    bool OnButtonClick(SOUI::EventArgs* pEvt);

    // (skin name, class name) of each style.
    std::vector<std::pair<SOUI::SStringW, SOUI::SStringW>> m_styles;
    int m_nextStyle = 0;
    int m_styleCount = 0;
    int m_buttonCount = 0;
};

}  // namespace KESTRIN
