/*
 * Shows a tip in one of two frames, centred in the panel, beside an optional refresh button and
 * button strip. OnCreate caches the children, which may be null and are tested before use. Layout
 * passes go through OnRelayout to _OnSize, which measures the left margin that ShowTip adds to its
 * text widths. Layout can run before the children exist, so m_sized tells OnCreate whether to
 * catch up. The strip is made by the first AddStripButton; until then ShowStrip and
 * BindStripToPages do nothing.
 */
#include "SLiveViewTipWnd.h"
#include "LiveAccess.h"

#include "CUILogic.h"
#include "Loglane.h"
#include "SLiveBtnContainerWnd.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SEvents.h"
#include "SMessageBox.h"

namespace KESTRIN {

namespace {

// Null gives an empty string, and a key that resolves to nothing is returned as written, so the
// key shows instead of a blank.
SOUI::SStringW Shown(const wchar_t* text) {
    if (text == nullptr) {
        return SOUI::SStringW();
    }
    SOUI::SStringW value(text);
    if (value.find(L"@string/") == 0) {
        SOUI::SStringW resolved = SOUI::SApplication::ResolveText(value);
        if (!resolved.IsEmpty()) {
            return resolved;
        }
    }
    return value;
}

}  // namespace

int SLiveViewTipWnd::OnCreate(LPVOID) {
    CreateChildren(L"<include src=\"LAYOUT:PAGE_LIVEVIEWTIP\" />");
    m_shareTip = FindChildByName(L"shareTipWnd");
    m_normalTip = FindChildByName(L"normalTipWnd");
    m_textTip1 = FindChildByName(L"textTip1");
    m_textUserName = FindChildByName(L"textTipUserName");
    m_textEnd = FindChildByName(L"textTipend");
    m_textTip2 = FindChildByName(L"textTip2");
    m_refresh = FindChildByName(L"btn_refresh");
    if (m_refresh != nullptr) {
        m_refresh->subscribeEvent(SOUI::EVT_CMD, SOUI::Subscriber(&SLiveViewTipWnd::OnRefresh, this));
    }
    if (m_sized != 0) {
        // Laid out before its children were there: place and measure them now.
        UpdateChildrenPosition();
        _OnSize();
    } else {
        RequestRelayout();
    }
    return 0;
}

bool SLiveViewTipWnd::OnRefresh(SOUI::EventArgs*) {
    CUILogic* role = LiveRoleLogic();
    // 1 is IDOK, so command 7 goes out only once the user confirms.
    if (role != nullptr && role->ShowMessageBox(L"@string/liveTip_msgBox_refresh",
                                                L"@string/tip_common_header", MB_OKCANCEL) == 1) {
        role->OnNormalCommand(7, 0, 0);
    }
    return true;
}

BOOL SLiveViewTipWnd::OnRelayout(const SOUI::CRect& rcWnd) {
    if (!SOUI::SWindow::OnRelayout(rcWnd)) {
        return FALSE;
    }
    UpdateChildrenPosition();  // the children where the layout puts them, then centred
    _OnSize();
    return TRUE;
}

void SLiveViewTipWnd::_OnSize() {
    m_sized = 1;
    m_rcClient = SOUI::SWindow::GetClientRect();
    // Kept once it reaches 1: a reading taken after the frame has moved could include the centring
    // offset.
    if (m_leftMargin < 1 && m_textTip1 != nullptr) {
        m_leftMargin = m_textTip1->GetClientRect().left - m_rcClient.left;
    }
    if (m_shareTip == nullptr) {
        return;
    }
    // Both frames take their top and bottom from the share frame, so without it neither is centred
    // here.
    SOUI::CRect frame = m_shareTip->GetClientRect();
    _CentreTip(1, m_leftMargin + Width(m_textTip1), frame.top, frame.bottom);
    _CentreTip(0, m_leftMargin + Width(m_textTip2), frame.top, frame.bottom);
}

// Centres the content but keeps the frame's own width: in a panel from 0 to 800, content of 200
// puts the frame's left edge at 300.
void SLiveViewTipWnd::_CentreTip(int kind, int contentWidth, int top, int bottom) {
    SOUI::SWindow* tip = kind == 1 ? m_shareTip : m_normalTip;
    if (tip == nullptr) {
        return;
    }
    SOUI::CRect panel = SOUI::SWindow::GetClientRect();
    int width = tip->GetClientRect().Width();
    int x = panel.left + (panel.Width() - contentWidth) / 2;
    tip->Move(SOUI::CRect(x, top, x + width, bottom));
}

void SLiveViewTipWnd::ShowTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) {
    if (m_sized == 0) {
        RequestRelayout();  // lay out (and measure the margin) before the first tip
    }
    if (m_shareTip != nullptr)
        m_shareTip->SetVisible(kind == 1 ? TRUE : FALSE, TRUE);
    if (m_normalTip != nullptr)
        m_normalTip->SetVisible(kind == 0 ? TRUE : FALSE, TRUE);
    // A null or empty name clears the name and ending texts, so none remain from an earlier tip.
    bool named = userName != nullptr && userName[0] != L'\0';
    if (kind == 1) {
        if (m_textTip1 != nullptr)
            m_textTip1->SetWindowText(Shown(text));
        if (m_textUserName != nullptr)
            m_textUserName->SetWindowText(named ? userName : L"");
        if (m_textEnd != nullptr)
            m_textEnd->SetWindowText(named ? Shown(L"@string/liveTip_codePage").c_str() : L"");
    } else if (m_textTip2 != nullptr) {
        m_textTip2->SetWindowText(Shown(text));
    }
    SOUI::CRect panel = SOUI::SWindow::GetClientRect();
    SOUI::CRect frame = m_shareTip != nullptr ? m_shareTip->GetClientRect() : panel;
    int contentWidth = m_leftMargin;
    SOUI::SWindow* tip = kind == 1 ? m_shareTip : m_normalTip;
    if (tip != nullptr) {
        // Gives the frame the whole panel before its texts are measured; the final top and bottom
        // were read above because this move overwrites them.
        tip->Move(panel);
    }
    if (kind == 1) {
        contentWidth += Width(m_textTip1);
        if (named) {
            contentWidth += Width(m_textUserName) + Width(m_textEnd);
        }
    } else {
        contentWidth += Width(m_textTip2);
    }
    _CentreTip(kind, contentWidth, frame.top, frame.bottom);
    if (m_refresh != nullptr) {
        m_refresh->SetVisible((flags & 1) != 0 ? TRUE : FALSE, TRUE);
    }
}

void SLiveViewTipWnd::AddStripButton(int id, const wchar_t* name) {
    if (m_strip == nullptr) {
        SOUI::CRect panel = SOUI::SWindow::GetClientRect();
        // Keeps the strip clear of the refresh button: panel right 800 and button left 700 reserve
        // 100.
        int room = m_refresh != nullptr ? panel.right - m_refresh->GetClientRect().left : 0;
        SOUI::SStringW xml = SOUI::SStringW::Fmt(L"<btnContainerWnd pos=\"0dp,0dp,-%d,@40dp\" />", room);
        SOUI::SWindow* made = CreateChildren(xml.c_str());
        // The cast gives null for another class; that child is destroyed, so a later call can try
        // again without leaving extras.
        m_strip = SOUI::sobj_cast<SLiveBtnContainerWnd>(made);
        if (m_strip == nullptr) {
            Loglane::ErrorLog("SLiveViewTipWnd::AddStripButton: no button strip");
            if (made != nullptr) {
                DestroyChild(made);
            }
            return;
        }
        m_strip->SetVisible(FALSE, TRUE);
    }
    m_strip->AddButton(id, SOUI::SStringW(name != nullptr ? name : L""));
}

void SLiveViewTipWnd::ShowStrip(bool show) {
    if (m_strip != nullptr) {
        m_strip->SetVisible(show ? TRUE : FALSE, FALSE);
    }
}

void SLiveViewTipWnd::BindStripToPages(IPageContainer<CPluginTabPage>* pages) {
    if (m_strip != nullptr) {
        m_strip->BindPageContainer(pages);
    }
}

}  // namespace KESTRIN
