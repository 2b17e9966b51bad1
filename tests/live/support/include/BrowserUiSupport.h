// The UI side of the browser tests: an application over the program's res
// folder with the overlay's classes and a real-window handler that makes a
// browser window for page elements, and a real owner window of the test
// that records what is posted to it and frees the copies.
#pragma once

#include <string>
#include <vector>

#include "CefWnd.h"
#include "PopupWebWnd.h"
#include "SApplication.h"
#include "SGifPlayer.h"
#include "SRealWnd.h"
#include "SResProviderFiles.h"
#include "TObjRefImpl.h"

namespace browsertest {

// Page elements ("cefWebPage", "popupbrowserex") become browser windows, as
// the program's own handler makes them.
class CPageWndHandler : public SOUI::TObjRefImpl<SOUI::IRealWndHandler> {
public:
    HWND OnRealWndCreate(SOUI::SRealWnd* real) override {
        const SOUI::SStringW& cls = real->GetRealWndParam().m_strClassName;
        if (cls != L"cefWebPage" && cls != L"popupbrowserex")
            return nullptr;
        auto* page = new KESTRIN::CefWnd(nullptr);
        HWND host = real->GetContainer() != nullptr ? real->GetContainer()->GetHostHwnd() : nullptr;
        if (!page->Create(host, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0)) {
            delete page;
            return nullptr;
        }
        real->SetData(page);
        return page->m_hWnd;
    }
    void OnRealWndDestroy(SOUI::SRealWnd* real) override {
        if (auto* page = static_cast<KESTRIN::CefWnd*>(real->GetData())) {
            real->SetData(nullptr);
            page->DestroyWindow();
            delete page;
        }
    }
    BOOL OnRealWndInit(SOUI::SRealWnd*) override { return FALSE; }
    BOOL OnRealWndSize(SOUI::SRealWnd*) override { return FALSE; }
};

class CUiApp {
public:
    CUiApp() : app(nullptr, nullptr, L"SOUIHOST") {
        SOUI::IResProvider* res = nullptr;
        SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res));
        SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
        res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0);
        app.GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
        res->Release();
        app.RegisterWindowClass<KESTRIN::SWebLoadingWnd>();
        app.RegisterWindowClass<SOUI::SGifPlayer>();
        auto* handler = new CPageWndHandler();
        app.SetRealWndHandler(handler);
        handler->Release();
    }
    SOUI::SApplication app;
};

// A real window of the test: records each message of WM_USER and above with
// the text it carries (freed as an owner frees it).
struct Posted {
    UINT message;
    std::wstring text;
    WPARAM wParam;
};

class COwnerWindow {
public:
    COwnerWindow();
    ~COwnerWindow();
    HWND Handle() const { return m_hWnd; }
    std::vector<Posted> posted;
    size_t Count(UINT message) const;

private:
    static LRESULT CALLBACK _Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
};

}  // namespace browsertest
