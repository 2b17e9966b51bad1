// The password-reset page in a pop-up window of its own
// ("LAYOUT:XML_POPUPBROWSER_RESET_PASSWORD"). The login window owns it: the
// page's errors and reward notices go there as heap texts (1064, 1206) and
// its closing (the close button, or the page asking to return to the login)
// as 1065 with this window, which the owner then destroys and deletes.
#pragma once

#include <memory>
#include <string>

#include "InProcessMessages.h"
#include "SHostWnd.h"

namespace KESTRIN {
class CefWnd;
}

class PopupWebWnd3 : public SOUI::SHostWnd {
public:
    PopupWebWnd3();
    ~PopupWebWnd3() override;

    // Before the window is created.
    void SetUrl(const std::wstring& url) { m_url = url; }
    const std::wstring& GetUrl() const { return m_url; }
    void SetOwner(HWND owner) { m_owner = owner; }
    KESTRIN::CefWnd* GetBrowserWnd() const { return m_browserWnd; }

    // Hides the window and asks the owner, once, to close it.
    void Close();

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    BOOL _HandleEvent(SOUI::EventArgs* pEvt) override;

private:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    bool OnWebCommand(SOUI::EventArgs* pEvt);
    // Posts a heap copy of the text as the record of 1064 or 1206 (freed
    // when the post fails).
    template <UINT Message>
    void _PostText(const wchar_t* text) {
        KESTRIN::PostRecord<Message>(m_owner, std::make_unique<std::wstring>(text));
    }

    KESTRIN::CefWnd* m_browserWnd = nullptr;
    std::wstring m_url;
    HWND m_owner = nullptr;
    bool m_closeReported = false;
};
