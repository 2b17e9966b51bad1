/*
 * Shows an exercise in one of two frames of the same window, a short notice or the full text, and
 * never both. Show picks the frame, and each frame places the window below the stored button
 * rectangle when it appears. The text is read from the data center whenever the content is shown.
 */
#include "CLivePracticeDlg_S.h"

#include "LiveLayoutSize.h"
#include "SControlCenter.h"

CLivePracticeDlg_S::CLivePracticeDlg_S() : SOUI::SHostWnd(L"LAYOUT:XML_PRACTICEWND_S") {}

int CLivePracticeDlg_S::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CLivePracticeDlg_S::OnInitDialog(HWND, LPARAM) {
    m_viewContent = FindChildByName(L"txtViewContent");
    m_contentFrame = FindChildByName(L"contentFrame");
    m_tipFrame = FindChildByName(L"tipFrame");
    if (m_tipFrame != nullptr)
        m_tipFrame->SetVisible(FALSE);
    if (m_contentFrame != nullptr)
        m_contentFrame->SetVisible(FALSE);
    m_initialised = 1;
    return 0;
}

void CLivePracticeDlg_S::Show(bool show, bool notice) {
    if (show) {
        // A reader who has the text open gets the new text at once instead of being thrown back to
        // the notice.
        bool contentShown =
            m_contentFrame != nullptr && m_contentFrame->IsVisible() && ::IsWindowVisible(m_hWnd);
        if (!notice || contentShown) {
            _ShowContent();
        } else {
            _ShowNotice();
        }
        ShowWindow(SW_SHOW);
    } else {
        // Hiding the frames as well makes the next Show place the window anew.
        if (m_tipFrame != nullptr)
            m_tipFrame->SetVisible(FALSE, TRUE);
        if (m_contentFrame != nullptr)
            m_contentFrame->SetVisible(FALSE, TRUE);
        ShowWindow(SW_HIDE);
    }
}

void CLivePracticeDlg_S::_ShowNotice() {
    if (m_contentFrame != nullptr)
        m_contentFrame->SetVisible(FALSE, TRUE);
    if (m_tipFrame == nullptr || m_tipFrame->IsVisible()) {
        return;
    }
    m_tipFrame->SetVisible(TRUE, TRUE);
    RECT rc = {};
    GetWindowRect(&rc);
    // Puts the window's right edge at the button's middle: a button from 800 to 900 and a window
    // 300 wide give 800 + 50 - 300 = 550. The sum is done in 64 bits and clamped afterwards.
    int x = KESTRIN::ClampToInt(static_cast<int64_t>(m_anchor.left) +
                                (static_cast<int64_t>(m_anchor.right) - m_anchor.left) / 2 -
                                (rc.right - rc.left));
    SetWindowPos(::GetParent(m_hWnd), x, m_anchor.bottom, 0, 0, SWP_NOSIZE);
}

void CLivePracticeDlg_S::_ShowContent() {
    if (m_tipFrame != nullptr)
        m_tipFrame->SetVisible(FALSE, TRUE);
    if (m_contentFrame != nullptr && !m_contentFrame->IsVisible()) {
        m_contentFrame->SetVisible(TRUE, TRUE);
        RECT rc = {};
        GetWindowRect(&rc);
        // The right edge ends 20 past the button: right 900 and width 400 give 520.
        SetWindowPos(nullptr,
                     KESTRIN::ClampToInt(static_cast<int64_t>(m_anchor.right) - (rc.right - rc.left) + 20),
                     m_anchor.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    SControlCenter* center = SControlCenter::GetInstance();
    std::wstring text = center != nullptr && center->GetDataCenter() != nullptr
                            ? center->GetDataCenter()->GetPracticeContent()
                            : L"";
    if (m_viewContent != nullptr) {
        m_viewContent->EnableWindow(text.empty() ? FALSE : TRUE);
        m_viewContent->SetWindowText(text.c_str());
    }
}

void CLivePracticeDlg_S::OnBtnClose() {
    Show(false, false);
}
