// The pages of the plug-in area over real things: web pages in the browser
// stand-in's engine, served by a loopback server that counts loads; tool
// pages embedding the stand-in tools in real processes; external programs
// and links reaching a recording opener program.
#include <windows.h>

#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "CCaptureSink.h"
#include "CCodeBlockHelper.h"
#include "CPluginManager.h"
#include "CSouiRealWndHandler.h"
#include "CTempFolder.h"
#include "CVsCodePluginHelper.h"
#include "CefProcess.h"
#include "CefTestLoop.h"
#include "CefWnd.h"
#include "KesClock.h"
#include "PluginProcesses.h"
#include "PopupWebWnd.h"
#include "PrivateBus.h"
#include "ProcessHelper.h"
#include "SApplication.h"
#include "SCefAndPluginOnePageWrap.h"
#include "SCefPluginWrap.h"
#include "SGifPlayer.h"
#include "SHostWnd.h"
#include "SPluginPageContainer.h"
#include "SPluginWrapWnd.h"
#include "SRealWnd.h"
#include "SResProviderFiles.h"
#include "SThirdAppPluginWrap.h"
#include "SUiDriver.h"
#include "ShellOpen.h"
#include "StartedProcesses.h"
#include "ToolMachine.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using KESTRIN::CPluginTabPage;
using KESTRIN::SCefPluginWrap;
using KESTRIN::SPluginPageContainer;
using KESTRIN::SPluginWrapWnd;
using plugintest::CToolMachine;
using plugintest::Field;

const std::string& g_busOfPluginPagesTest = kestest::UsePrivateBus();
const int kLoadMs = 30000;

// A loopback page server that counts the loads of each path.
class CCountingServer {
public:
    CCountingServer() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CCountingServer() {
        m_server.stop();
        m_thread.join();
    }
    // A page whose ListenClientCmd reports what it heard, with its path.
    void Page(const std::string& path) {
        m_server.Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                ++m_loads[path];
            }
            res.set_content("<html><body><script>function ListenClientCmd(t) { JsCallNativeFun('" + path +
                                " heard ' + t); }</script></body></html>",
                            "text/html");
        });
    }
    int Loads(const std::string& path) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_loads[path];
    }
    std::wstring Url(const std::string& path) const {
        std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return std::wstring(url.begin(), url.end());
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::map<std::string, int> m_loads;
};

// The live window's part in the tests: the native host of the pages, which
// deletes a popup browser when it reports itself closed.
class CLiveHost : public SOUI::SHostWnd {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID) override {
        if (uMsg == WM_LIVE_CLOSE_POPUP_WEB) {
            auto* popup = reinterpret_cast<PopupWebWnd*>(wParam);
            popup->DestroyWindow();
            delete popup;
            ++closedPopups;
            lResult = 0;
            return TRUE;
        }
        return SOUI::SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }
    int closedPopups = 0;
};

// The tool page as the factory makes it, recording each tool notice that
// reaches it with the loading view's visibility after it.
class CRecordingWrapWnd : public SPluginWrapWnd {
public:
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {
        BOOL handled = SPluginWrapWnd::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
        if (uMsg == KESTRIN::WM_PLUGIN_EVENT) {
            notices.push_back(std::to_string(wParam) +
                              (GetLoadingView()->IsVisible() ? " loading" : " embedded"));
            onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
        }
        return handled;
    }
    std::vector<std::string> notices;
    std::thread::id uiThread = std::this_thread::get_id();
    bool onUiThread = true;
};

class PluginPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(g_busOfPluginPagesTest.empty());
        machine.Forget();
        SOUI::IResProvider* res = nullptr;
        SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res));
        SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
        res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0);
        app.GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
        res->Release();
        app.RegisterWindowClass<KESTRIN::SWebLoadingWnd>();
        app.RegisterWindowClass<SOUI::SGifPlayer>();
        // Under the tool page's own class name, as the program registers it.
        app.RegisterWindowClass<CRecordingWrapWnd>();
        auto* handler = new SOUI::CSouiRealWndHandler();
        app.SetRealWndHandler(handler);
        handler->Release();
        ASSERT_NE(nullptr, host.Create(nullptr, WS_POPUP, 0, 200, 100, 800, 600));
        host.ShowWindow(SW_SHOW);
        pages.SetHostWindow(&host);
        pages.SetPluginManager(&manager);
    }
    void TearDown() override {
        pages.ClosePlugins();
        host.DestroyWindow();
        KesClock::SetScaleForTesting(1);
        unsetenv("KES_TOOL_CODEBLOCKS_KESTRIN");
        kestest::EndStartedProcesses();
    }
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = kLoadMs) {
        return KesCefTesting::RunLoopUntil(done, timeoutMs);
    }

    CToolMachine& machine = CToolMachine::Get();
    SOUI::SApplication app{nullptr, nullptr, L"SOUIHOST"};
    CPluginManager manager;
    CLiveHost host;
    SPluginPageContainer pages;
    const std::string self = std::to_string(getpid());
};

CPluginPageInfo WebPage(int order, int webId, const std::wstring& url) {
    CPluginPageInfo info;
    info.showType = 0;
    info.order = order;
    info.webId = webId;
    info.url = url;
    return info;
}

// What the pages of one browser window reported, in order.
std::shared_ptr<std::vector<std::string>> Listen(KESTRIN::CefWnd* wnd) {
    auto heard = std::make_shared<std::vector<std::string>>();
    wnd->GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([heard](SOUI::EventArgs* e) {
            heard->push_back(SOUI::S_CW2A(static_cast<KESTRIN::EventWebViewNotify*>(e)->data).c_str());
            return true;
        }));
    return heard;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const char kHideNotice[] = " heard {\"msg\":\"ClientHideCurrentWebPage\", \"data\":{}}";

TEST_F(PluginPages, WebPagesShareABrowserPerWebIdAndLoadOnlyWhatIsNotShowing) {
    ASSERT_TRUE(InitCef());
    CCountingServer server;
    for (const char* path : {"/a", "/b", "/c", "/p"})
        server.Page(path);

    auto* a = dynamic_cast<SCefPluginWrap*>(pages.CreatePage(WebPage(1, 3, server.Url("/a")), nullptr, 0));
    auto* b = dynamic_cast<SCefPluginWrap*>(pages.CreatePage(WebPage(2, 3, server.Url("/b")), nullptr, 0));
    auto* c = dynamic_cast<SCefPluginWrap*>(pages.CreatePage(WebPage(3, 0, server.Url("/c")), nullptr, 0));
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // One browser for webId 3: two browser windows in all.
    EXPECT_EQ(a->GetCefWnd(), b->GetCefWnd());
    EXPECT_NE(a->GetCefWnd(), c->GetCefWnd());
    EXPECT_EQ(2, host.GetChildrenCount());
    EXPECT_EQ(1, a->IsWndShared());
    EXPECT_EQ(1, b->IsWndShared());
    EXPECT_EQ(0, c->IsWndShared());
    EXPECT_EQ(a, pages.FindPageByWnd(a->GetCefWnd()->m_hWnd, 1));  // the first page of the window
    auto own = Listen(c->GetCefWnd());
    KESTRIN::CefWnd* browser = a->GetCefWnd();
    auto loaded = [&](KESTRIN::CefWnd* wnd, const std::string& path) {
        return RunUntil(
            [&] { return wnd->GetLoadState() == 2 && wnd->GetUrl() == server.Url(path).c_str(); });
    };

    // Switching between the two pages loads the common browser each time.
    pages.SelectItem(1);
    ASSERT_TRUE(loaded(browser, "/a"));
    pages.SelectItem(2);
    ASSERT_TRUE(loaded(browser, "/b"));
    EXPECT_TRUE(b->GetRealWnd()->IsVisible());  // one real window: shown for b
    pages.SelectItem(1);
    ASSERT_TRUE(loaded(browser, "/a"));
    EXPECT_EQ(2, server.Loads("/a"));
    EXPECT_EQ(1, server.Loads("/b"));

    // Away to a page of its own browser and back: /a is still showing.
    pages.SelectItem(3);
    ASSERT_TRUE(loaded(c->GetCefWnd(), "/c"));
    EXPECT_FALSE(a->GetRealWnd()->IsVisible());
    pages.SelectItem(1);
    EXPECT_EQ(2, browser->GetLoadState());  // no load was started
    EXPECT_TRUE(a->GetRealWnd()->IsVisible());

    // Hiding a visible page tells the page it is hidden; hiding a hidden
    // page runs nothing in it: after the notice of its own hiding, the next
    // script is the first thing the page hears.
    ASSERT_TRUE(RunUntil([&] { return Has(*own, "/c" + std::string(kHideNotice)); }));
    size_t before = own->size();
    c->SetShown(0);
    c->SendCommand(L"ListenClientCmd('marker')");
    ASSERT_TRUE(RunUntil([&] { return Has(*own, "/c heard marker"); }));
    EXPECT_EQ(before + 1, own->size());
    EXPECT_EQ(2, server.Loads("/a"));
    EXPECT_EQ(1, server.Loads("/c"));

    // A popup page opens a popup at each showing, owned by the host.
    CPluginPageInfo popupInfo = WebPage(5, 0, server.Url("/p"));
    popupInfo.showType = 1;
    CPluginTabPage* popup = pages.CreatePage(popupInfo, nullptr, 0);
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(1, popup->Show(1));
    EXPECT_EQ(1, popup->Show(1));
    ASSERT_TRUE(RunUntil([&] { return server.Loads("/p") == 2; }));
    std::vector<PopupWebWnd*> popups;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* found = reinterpret_cast<std::vector<PopupWebWnd*>*>(param);
            wchar_t cls[32] = {0};
            GetClassNameW(window, cls, 32);
            if (std::wstring(cls) != L"SOUIHOST")
                return TRUE;
            if (auto* wnd = dynamic_cast<PopupWebWnd*>(SOUI::SHostWnd::FromHwnd(window)))
                found->push_back(wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&popups));
    ASSERT_EQ(2u, popups.size());
    for (PopupWebWnd* wnd : popups) {
        EXPECT_EQ(host.m_hWnd, reinterpret_cast<HWND>(GetWindowLongPtrW(wnd->m_hWnd, GWLP_HWNDPARENT)));
        ASSERT_NE(nullptr, wnd->GetChild());
        EXPECT_EQ(server.Url("/p"), wnd->GetChild()->GetUrl().c_str());
        EXPECT_TRUE(SOUI::SUiDriver::Click(wnd, L"btn_close"));
    }
    ASSERT_TRUE(RunUntil([&] { return host.closedPopups == 2; }));

    // Only http and https addresses load.
    Loglane::CCaptureSink capture;
    CPluginTabPage* local = pages.CreatePage(WebPage(6, 0, L"file:///etc/passwd"), nullptr, 0);
    ASSERT_NE(nullptr, local);
    pages.SelectItem(6);
    EXPECT_EQ(0, dynamic_cast<SCefPluginWrap*>(local)->GetCefWnd()->GetLoadState());
    EXPECT_TRUE(capture.Contains("not an http(s) address, nothing loaded"));
}

TEST_F(PluginPages, AnEmbeddedToolFollowsItsTabAndComesBackEmbeddedAfterACrash) {
    CCodeBlockHelper& helper = CCodeBlockHelper::GetInstance();
    helper.Reset();
    // The class control window that the pages re-own, with an owner of its own.
    CLiveHost owner;
    ASSERT_NE(nullptr, owner.Create(nullptr, WS_POPUP, 0, 0, 0, 10, 10));
    HWND control =
        CreateWindowExW(0, L"SOUIHOST", L"", WS_POPUP, 0, 0, 10, 10, owner.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, control);
    pages.SetHostWnd(control);

    CPluginPageInfo info;
    info.showType = 3;
    info.pCode = 1;
    info.order = 1;
    info.openNow = 1;
    auto* page = dynamic_cast<CRecordingWrapWnd*>(pages.CreatePage(info, nullptr, 0));
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(page->GetLoadingView()->IsVisible());
    EXPECT_EQ(3, page->GetPageType());
    EXPECT_FALSE(machine.WaitLine("start codeblocks_kestrin").empty());
    page->OpenPlugin(L"");  // already open: nothing more
    pages.SelectItem(1);

    ASSERT_TRUE(RunUntil([&] { return page->GetToolHost() != nullptr; }));
    EXPECT_EQ((std::vector<std::string>{"0 embedded"}), page->notices);
    HWND tool = page->GetHwnd();
    ASSERT_NE(nullptr, tool);
    EXPECT_EQ(page, pages.FindPageByWnd(tool, 1));
    std::string state = machine.StateOf(tool);
    EXPECT_EQ(self, Field(state, "parent")) << state;
    EXPECT_EQ("0,0,800,600", Field(state, "rect")) << state;  // the host's client coordinates
    EXPECT_EQ("1", Field(state, "visible")) << state;
    // While the tab shows, the control window is owned by the tool window.
    EXPECT_EQ(tool, reinterpret_cast<HWND>(GetWindowLongPtrW(control, GWLP_HWNDPARENT)));

    // A shown tool that crashes comes back, in a fresh tool host, running.
    // (The old host's address may well be the new one's: what shows a new
    // host is a new tool window of a new process.)
    DWORD firstPid = 0;
    GetWindowThreadProcessId(tool, &firstPid);
    ASSERT_NE(0u, firstPid);
    PostMessageW(tool, plugintest::WM_TOOL_CRASH, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return page->notices.size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"0 embedded", "1 loading", "0 embedded"}), page->notices);
    EXPECT_TRUE(page->onUiThread);
    ASSERT_NE(nullptr, page->GetToolHost());
    EXPECT_EQ(2, page->GetChildrenCount());  // the loading view and one tool host
    HWND again = page->GetHwnd();
    ASSERT_NE(tool, again);
    EXPECT_EQ(again, page->GetToolHost()->GetRealHwnd());
    DWORD againPid = 0;
    GetWindowThreadProcessId(again, &againPid);
    EXPECT_NE(0u, againPid);
    EXPECT_NE(firstPid, againPid);
    state = machine.StateOf(again);
    EXPECT_EQ(self, Field(state, "parent")) << state;
    EXPECT_EQ("1", Field(state, "visible")) << state;
    EXPECT_EQ(PLUGIN_STATE_RUNNING, helper.GetState());
    EXPECT_EQ(1, PluginProcesses::CountOurs(L"codeblocks_kestrin.exe"));
    EXPECT_EQ(again, reinterpret_cast<HWND>(GetWindowLongPtrW(control, GWLP_HWNDPARENT)));

    // Hiding the tab hides the tool and gives the control window its owner back.
    pages.ShowItem(9);
    EXPECT_EQ("0", Field(machine.StateOf(again), "visible"));
    EXPECT_FALSE(page->IsVisible());
    EXPECT_EQ(owner.m_hWnd, reinterpret_cast<HWND>(GetWindowLongPtrW(control, GWLP_HWNDPARENT)));

    // Closing the page ends the tool.
    pages.ClosePlugins();
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"codeblocks_kestrin.exe"));
    EXPECT_EQ(PLUGIN_STATE_IDLE, helper.GetState());
    EXPECT_EQ(nullptr, page->GetActiveTool());
    DestroyWindow(control);
    owner.DestroyWindow();
}

TEST_F(PluginPages, APopupToolIsPlacedInScreenCoordinatesAndOneClosedWhileHiddenStaysClosed) {
    setenv("KES_TOOL_CODEBLOCKS_KESTRIN", "popup=1", 1);
    CCodeBlockHelper& helper = CCodeBlockHelper::GetInstance();
    helper.Reset();
    CPluginPageInfo info;
    info.showType = 3;
    info.pCode = 1;
    info.order = 1;
    auto* page = dynamic_cast<CRecordingWrapWnd*>(pages.CreatePage(info, nullptr, 1));
    ASSERT_NE(nullptr, page);
    // Not opened at creation: opened once by OpenPlugin.
    EXPECT_TRUE(machine.WaitLine("start codeblocks_kestrin", 300).empty());
    page->OpenPlugin(L"");
    page->OpenPlugin(L"");
    EXPECT_FALSE(machine.WaitLine("start codeblocks_kestrin").empty());
    ASSERT_TRUE(RunUntil([&] { return page->GetToolHost() != nullptr; }));
    HWND tool = page->GetHwnd();
    std::string state = machine.StateOf(tool);
    EXPECT_NE(0, static_cast<int32_t>(strtoul(Field(state, "style").c_str(), nullptr, 16)) & WS_POPUP)
        << state;
    EXPECT_EQ("200,100,1000,700", Field(state, "rect")) << state;  // moved to the screen
    EXPECT_TRUE(machine.WaitLine("start codeblocks_kestrin", 300).empty());

    // Hidden, a tool that ends is not started again.
    KesClock::SetScaleForTesting(10);  // the watch interval of a second lasts 100 ms
    pages.ShowItem(9);
    PostMessageW(tool, plugintest::WM_TOOL_CRASH, 0, 0);
    EXPECT_TRUE(machine.WaitLine("start codeblocks_kestrin", 500).empty());
    EXPECT_EQ((std::vector<std::string>{"0 embedded"}), page->notices);
}

TEST_F(PluginPages, AnExternalProgramPageRunsOnlyKnownToolsAndAddresses) {
    kestest::CTempFolder folder("kes-opener");
    std::string opened = folder.File("opened.txt");
    std::string opener = folder.Write("opener.sh", "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
    chmod(opener.c_str(), 0700);
    KesWin32::SetUrlOpener(opener);
    CVsCodePluginHelper::GetInstance().Reset();
    Loglane::CCaptureSink capture;

    const wchar_t* kApps[] = {L"C:\\Users\\u\\Programs\\Microsoft VS Code\\Code.exe",
                              L"https://example.invalid/x", L"calc.exe"};
    std::vector<KESTRIN::SThirdAppPluginWrap*> made;
    int order = 0;
    for (const wchar_t* app : kApps) {
        CPluginPageInfo info;
        info.showType = 4;
        info.order = ++order;
        info.appName = app;
        made.push_back(dynamic_cast<KESTRIN::SThirdAppPluginWrap*>(pages.CreatePage(info, nullptr, 0)));
        ASSERT_NE(nullptr, made.back());
        pages.SelectItem(order);
    }
    std::string start = machine.WaitLine("start code ");
    EXPECT_EQ(plugintest::Narrow(CVsCodePluginHelper::GetInstance().GetExePath()), Field(start, "cmd"))
        << start;
    std::ifstream file(opened);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ("https://example.invalid/x\n", text.str());
    EXPECT_EQ(1, made[0]->IsStarted());
    EXPECT_EQ(1, made[1]->IsStarted());
    EXPECT_EQ(0, made[2]->IsStarted());
    EXPECT_TRUE(capture.Contains("refused to start an unknown program: calc.exe"));
    // Shown again: each started page stays started, nothing runs twice.
    for (int id : {1, 2, 3})
        pages.SelectItem(id);
    EXPECT_TRUE(machine.WaitLine("start code ", 300).empty());
    KesWin32::SetUrlOpener("");
    CheckProcessByName(L"code.exe", true);
}

TEST_F(PluginPages, AWebPageStartsItsToolBesideItOnceAndTheVideoPageFollowsItsTab) {
    ASSERT_TRUE(InitCef());
    CCountingServer server;
    server.Page("/w");
    CCodeBlockHelper& helper = CCodeBlockHelper::GetInstance();
    helper.Reset();
    CPluginPageInfo info = WebPage(1, 0, server.Url("/w"));
    info.showType = 5;
    info.pCode = 1;
    info.attachMode = 4;
    auto* page = dynamic_cast<KESTRIN::SCefAndPluginOnePageWrap*>(pages.CreatePage(info, nullptr, 0));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(5, page->GetPageType());
    EXPECT_EQ(4, helper.GetAttachMode());
    EXPECT_FALSE(machine.WaitLine("start codeblocks_kestrin").empty());  // at once
    pages.SelectItem(1);
    ASSERT_TRUE(RunUntil([&] { return page->GetCefWnd()->GetLoadState() == 2; }));
    pages.ShowItem(9);
    pages.SelectItem(1);
    EXPECT_TRUE(machine.WaitLine("start codeblocks_kestrin", 300).empty());  // once per page
    EXPECT_EQ(1, server.Loads("/w"));

    CPluginPageInfo video;
    video.showType = 8;
    video.order = 2;
    CPluginTabPage* videoPage = pages.CreatePage(video, nullptr, 0);
    ASSERT_NE(nullptr, videoPage);
    HWND render = videoPage->GetHwnd();
    ASSERT_NE(nullptr, render);
    EXPECT_FALSE(IsWindowVisible(render));
    pages.SelectItem(2);
    EXPECT_TRUE(IsWindowVisible(render));
    EXPECT_EQ(videoPage, pages.FindPageByWnd(render, 1));

    // The tool beside the page keeps running when the page closes.
    pages.ClosePlugins();
    EXPECT_EQ(1, PluginProcesses::CountOurs(L"codeblocks_kestrin.exe"));
    helper.Close();
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"codeblocks_kestrin.exe"));
    EXPECT_EQ(1, helper.SetAttachMode(1));
}

}  // namespace
