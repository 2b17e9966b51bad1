// A web page in a pop-up window of its own: a title bar that follows the
// page's title, a close button, and a few page calls answered here; the
// others go to the owner window.
#pragma once

#include <string>

#include "CefWnd.h"
#include "LiveMessages.h"
#include "SHostWnd.h"
#include "SStatic.h"

// What the pop-up posts to its owner (WM_LIVE_WEB_ERROR,
// WM_LIVE_CLOSE_POPUP_WEB, WM_LIVE_WEB_EXCITATION) is in LiveMessages.h.

class PopupWebWnd : public SOUI::SHostWnd {
public:
    PopupWebWnd();
    ~PopupWebWnd() override;

    void SetUrl(const std::wstring& url) { m_url = url; }
    void SetOwnerWnd(HWND owner) { m_ownerWnd = owner; }
    KESTRIN::CefWnd* GetChild() const { return m_child; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

private:
    BOOL OnInitDialog(HWND focus, LPARAM param);
    void OnClose();
    bool OnTitleChange(SOUI::EventArgs* evt);
    bool OnWebViewNotify(SOUI::EventArgs* evt);
    // Posts a heap copy of the text; frees it when nothing takes it.

    KESTRIN::CefWnd* m_child = nullptr;
    SOUI::SStatic* m_titleCtrl = nullptr;
    std::wstring m_url;
    HWND m_ownerWnd = nullptr;
    // The owner deletes the window when told it closed: it is told once.
    bool m_closeReported = false;
};
