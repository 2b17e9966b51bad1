// The live client's user-interface application over the project's res
// folder, as the tests of the live windows start it, and the live window's
// tear-down on a fast clock.
#pragma once

#include <memory>
#include <string>

#include "CLiveDlg.h"
#include "CSouiRealWndHandler.h"
#include "SPluginPageContainer.h"
#include "SCefPluginWrap.h"
#include "SRealWnd.h"
#include "IResProvider.h"
#include "KesClock.h"
#include "RegisterLiveUiClasses.h"
#include "SApplication.h"

// Null when the res folder cannot be read. Without the live client's window
// classes, a test registers stand-ins of its own.
inline SOUI::SApplication* NewLiveUiApp(bool liveClasses = true) {
    auto* app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
    SOUI::IResProvider* res = nullptr;
    if (!SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res))) {
        delete app;
        return nullptr;
    }
    SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
    if (!res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0)) {
        res->Release();
        delete app;
        return nullptr;
    }
    app->GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
    res->Release();
    if (liveClasses) {
        RegisterLiveUiClasses(app);
    }
    return app;
}

// The window's tear-down waits 30 s of clock time for the media engine: the
// clock runs fast from here on (only now: it also times this process's
// window bus, which other processes ask during the tests). The caller puts
// the scale back once the application is gone.
inline void DestroyLiveWindow(std::unique_ptr<CLiveDlg>& live) {
    KesClock::SetScaleForTesting(10000);
    if (live) {
        if (live->IsWindow()) {
            live->DestroyWindow();
        }
        live.reset();
    }
}

// A web page at `url` in the live window's page area, its notices subscribed
// as the window does; `heard` counts them. Null when no web window was made.
inline KESTRIN::SCefPluginWrap* NewNoticePage(CLiveDlg& live, SOUI::SWindow* webContainer,
                                              const std::string& url, int& heard) {
    auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(
        webContainer->CreateChildren(L"<realwnd pos=\"0, 0, -0, -0\" wndclass=\"cefWebPage\" />"));
    auto* cef = real != nullptr ? static_cast<KESTRIN::CefWnd*>(real->GetData()) : nullptr;
    if (cef == nullptr) {
        return nullptr;
    }
    cef->GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBVIEW_NOTIFY,
                                       SOUI::Subscriber(&CLiveDlg::OnPageNotify, &live));
    cef->GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBVIEW_NOTIFY,
                                       SOUI::SlotFunctor([&heard](SOUI::EventArgs*) {
                                           ++heard;
                                           return true;
                                       }));
    return new KESTRIN::SCefPluginWrap(cef, real, std::wstring(url.begin(), url.end()), 0, 0);
}

// The lesson's view shown with three pages at `baseUrl` + name that call the
// client once loaded: "slides" as page 0, "whiteboard" as page 1, and
// "plugin" as item 1 of a plug-in container that is page 2 (returned). Their
// notices count in `heard`. Null when a page could not be made.
inline KESTRIN::SPluginPageContainer* AddLessonNoticePages(CLiveDlg& live, SOUI::SApplication& app,
                                                           const std::string& baseUrl, int& heard) {
    live.ShowWindowAll(SW_SHOW);
    auto* handler = new SOUI::CSouiRealWndHandler();
    app.SetRealWndHandler(handler);
    handler->Release();
    SOUI::SWindow* webContainer = live.FindChildByName(L"webcontainer");
    if (webContainer == nullptr) {
        return nullptr;
    }
    KESTRIN::SCefPluginWrap* slides = NewNoticePage(live, webContainer, baseUrl + "slides", heard);
    KESTRIN::SCefPluginWrap* whiteboard = NewNoticePage(live, webContainer, baseUrl + "whiteboard", heard);
    KESTRIN::SCefPluginWrap* plugin = NewNoticePage(live, webContainer, baseUrl + "plugin", heard);
    if (slides == nullptr || whiteboard == nullptr || plugin == nullptr) {
        return nullptr;
    }
    live.AddPage(0, slides, 0, 0);
    live.AddPage(1, whiteboard, 0, 0);
    auto* plugins = new KESTRIN::SPluginPageContainer();
    plugins->AddPage(1, plugin, 0, 0);
    live.AddPage(2, plugins, 0, 0);
    return plugins;
}
