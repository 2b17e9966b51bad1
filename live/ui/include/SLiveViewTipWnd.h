// The tip panel of the live view: a one-line notice in one of two forms (the
// share tip: a text, a user name and a closing text; the normal tip: one
// text), centred on its content, and a refresh button that asks before it
// reloads the page. Texts that name a string resource ("@string/...") are
// resolved before they are shown. With more than one plug-in page it also
// hosts, on its left, the strip of buttons that switch between the pages.
#pragma once

#include "CPluginTabPage.h"
#include "ILiveViewTip.h"
#include "IPageContainer.h"
#include "SWindow.h"

namespace KESTRIN {

class SLiveBtnContainerWnd;

class SLiveViewTipWnd : public SOUI::SWindow, public ILiveViewTip {
    SOUI_CLASS_NAME(SLiveViewTipWnd, SOUI::SWindow, L"liveViewTipWnd")
public:
    // kind 1 share tip, 0 normal tip; userName may be null; bit 0 of flags
    // shows the refresh button.
    void ShowTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) override;

    // Adds the button of a page to the strip, making the strip (hidden, from
    // the left edge to the refresh button, 40 dp high) on first use.
    void AddStripButton(int id, const wchar_t* name);
    // Both do nothing before the first strip button exists.
    void ShowStrip(bool show);
    void BindStripToPages(IPageContainer<CPluginTabPage>* pages);
    SLiveBtnContainerWnd* GetStrip() const { return m_strip; }

    int GetLeftMargin() const { return m_leftMargin; }
    BOOL OnRelayout(const SOUI::CRect& rcWnd) override;

protected:
    int OnCreate(LPVOID) override;

private:
    bool OnRefresh(SOUI::EventArgs* pEvt);
    void _OnSize();
    void _CentreTip(int kind, int contentWidth, int top, int bottom);
    static int Width(SOUI::SWindow* wnd) { return wnd != nullptr ? wnd->GetClientRect().Width() : 0; }

    SOUI::CRect m_rcClient;
    unsigned char m_sized = 0;
    int m_leftMargin = 0;
    SOUI::SWindow* m_shareTip = nullptr;
    SOUI::SWindow* m_normalTip = nullptr;
    SOUI::SWindow* m_textTip1 = nullptr;
    SOUI::SWindow* m_textUserName = nullptr;
    SOUI::SWindow* m_textEnd = nullptr;
    SOUI::SWindow* m_textTip2 = nullptr;
    SOUI::SWindow* m_refresh = nullptr;
    SLiveBtnContainerWnd* m_strip = nullptr;  // a child: the window tree owns it
};

}  // namespace KESTRIN
