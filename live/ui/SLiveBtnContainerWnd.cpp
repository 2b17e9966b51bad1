#include "SLiveBtnContainerWnd.h"

#include "Loglane.h"
#include "SEvents.h"

namespace KESTRIN {

namespace {

const int kButtonWidthDp = 90;

}  // namespace

SLiveBtnContainerWnd::SLiveBtnContainerWnd() {
    m_styles = {{L"skin_btncontainer1", L"btncontainer_font1"},
                {L"skin_btncontainer2", L"btncontainer_font2"},
                {L"skin_btncontainer3", L"btncontainer_font3"},
                {L"skin_btncontainer4", L"btncontainer_font4"},
                {L"skin_btncontainer5", L"btncontainer_font5"}};
    m_styleCount = static_cast<int>(m_styles.size());
}

void SLiveBtnContainerWnd::AddButton(int id, const SOUI::SStringW& text) {
    const int textOffset = static_cast<int>(kButtonWidthDp * 0.3);
    // The first button 21 dp in and 4 dp down; every further one 1 dp right
    // of the one before, on the same top and bottom.
    const wchar_t* head = m_buttonCount == 0
                              ? L"<imgbtn id=\"%d\" pos=\"21dp, 4dp, @%ddp, -0dp\" cursor=\"hand\">"
                              : L"<imgbtn id=\"%d\" pos=\"[1dp, {0dp, @%ddp, [0dp\" cursor=\"hand\">";
    SOUI::SStringW xml = SOUI::SStringW::Fmt(head, id, kButtonWidthDp);
    xml += SOUI::SStringW::Fmt(L"\t\t\t\t<text name=\"btn_name\" pos=\"%ddp,0dp,-0dp,-0dp\"/></imgbtn>",
                               textOffset);
    SOUI::SWindow* button = CreateChildren(xml.c_str());
    if (button == nullptr) {
        Loglane::ErrorLog("SLiveBtnContainerWnd::AddButton: the button of page %d was not made", id);
        return;
    }
    button->subscribeEvent(SOUI::EVT_CMD, SOUI::Subscriber(&SLiveBtnContainerWnd::OnButtonClick, this));
    AddButton(id, button, m_nextStyle);
    int style = 0;
    if (SOUI::SWindow* made = GetButton(id, &style)) {
        if (style >= 0 && style < m_styleCount) {
            made->SetAttribute(L"skin", m_styles[style].first);
            made->SetAttribute(L"class", m_styles[style].second);
        }
        if (SOUI::SWindow* name = made->FindChildByName(L"btn_name")) {
            name->SetWindowText(text.c_str());
        }
    }
    ++m_buttonCount;
    if (++m_nextStyle == m_styleCount) {
        m_nextStyle = 0;
    }
}

bool SLiveBtnContainerWnd::OnButtonClick(SOUI::EventArgs* pEvt) {
    if (pEvt != nullptr) {
        SelectItem(pEvt->idFrom);
    }
    return false;
}

}  // namespace KESTRIN
