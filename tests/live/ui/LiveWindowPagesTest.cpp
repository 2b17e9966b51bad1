// The live window's pages over real things: the slides, whiteboard and
// plug-in pages are real pages in the browser engine, served by a loopback
// server; each page reports what its functions received back to the server.
// The grid under the live window records the events that reach it, so the
// renumbering and the life of the reward records show; the sanitizer build
// catches any record that is not freed.
#include <windows.h>

#include <httplib.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CAgoraUser.h"
#include "CCaptureSink.h"
#include "CCommonTipGuideDlg.h"
#include "CLiveControlDlg.h"
#include "KesClock.h"
#include "CLiveDlg.h"
#include "LiveUiApp.h"
#include "CLivePracticeDlg_S.h"
#include "CLivePracticeDlg_T.h"
#include "CPlayAnimationDlg.h"
#include "CSouiRealWndHandler.h"
#include "CUILogic.h"
#include "CefProcess.h"
#include "CefTestLoop.h"
#include "PrivateBus.h"
#include "RegisterLiveUiClasses.h"
#include "SCefPluginWrap.h"
#include "SControlCenter.h"
#include "SLiveBtnContainerWnd.h"
#include "SLivePluginContainerWnd.h"
#include "SLiveVideoContainerWnd.h"
#include "SLiveViewTipWnd.h"
#include "SMessageBoxScript.h"
#include "SRealWnd.h"
#include "UsAnimationInfo.h"
#include "souistd.h"

#include <gtest/gtest.h>

namespace {

using KESTRIN::SCefPluginWrap;
using KESTRIN::SLivePluginContainerWnd;

const std::string& g_busOfLiveWindowPagesTest = kestest::UsePrivateBus();
const int kLoadMs = 30000;

// A loopback server of pages whose functions report every call back to it,
// and that counts their loads.
class CPageServer {
public:
    CPageServer() {
        m_server.Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_reports[req.get_param_value("page")].push_back(req.get_param_value("m"));
            res.set_content("", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CPageServer() {
        m_server.stop();
        m_thread.join();
    }
    void Page(const std::string& path) {
        m_server.Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                ++m_loads[path];
            }
            // Each call is reported back to the server, in order (a
            // synchronous request), as "<function> <argument as JSON>".
            std::string report =
                "function(f) { return function(a) { var x = new XMLHttpRequest();"
                " x.open('GET', '/report?page=" +
                path.substr(1) +
                "&m=' + encodeURIComponent(f + ' ' + JSON.stringify(a)), false); x.send(); }; }";
            res.set_content("<html><body><script>var report = " + report +
                                ";"
                                "var controlPage = report('controlPage'); var paint = report('paint');"
                                "var shutPanel = report('shutPanel'); var alert = report('alert');"
                                "var ListenClientCmd = report('heard'); report('ready')(1);"
                                "</script></body></html>",
                            "text/html");
        });
    }
    // A page of the test's own making.
    void Html(const std::string& path, const std::string& html) {
        m_server.Get(path, [this, path, html](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                ++m_loads[path];
            }
            res.set_content(html, "text/html");
        });
    }
    // What a page reported, but for the notices of being hidden, which come
    // and go with the tabs.
    std::vector<std::string> Reports(const std::string& page) {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> lines;
        for (const std::string& line : m_reports[page]) {
            if (line.rfind("heard ", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }
    void ClearReports() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_reports.clear();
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
    std::map<std::string, std::vector<std::string>> m_reports;
};

// The layout's grid, recording every event that reaches it with the blocks
// count of a blocks record read at that moment.
struct GridEvent {
    int type;
    intptr_t arg;
    double blocks;
    bool operator==(const GridEvent& o) const { return type == o.type && arg == o.arg && blocks == o.blocks; }
};

class CRecordingGrid : public KESTRIN::SLiveVideoContainerWnd {
    SOUI_CLASS_NAME(CRecordingGrid, KESTRIN::SLiveVideoContainerWnd, L"videoContainer")
public:
    int OnBinderEvent(int type, intptr_t arg, void* data) override {
        double blocks = type == 14 && data != nullptr ? static_cast<UsBlocksInfo*>(data)->dCount : -1;
        // The control window's grid is paired with the live window's and
        // hears the same events: only the live window's own one counts.
        if (this == recorded) {
            events.push_back({type, arg, blocks});
        }
        return SLiveVideoContainerWnd::OnBinderEvent(type, arg, data);
    }
    static std::vector<GridEvent> events;
    static const SOUI::SWindow* recorded;
};
std::vector<GridEvent> CRecordingGrid::events;
const SOUI::SWindow* CRecordingGrid::recorded = nullptr;

std::ostream& operator<<(std::ostream& out, const GridEvent& e) {
    return out << "{" << e.type << "," << e.arg << "," << e.blocks << "}";
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header comes with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes this process holds on its heap now: what was allocated and not
// yet freed (a block in the sanitizer's quarantine counts as freed), the
// allocator's kept and mapped-out pages aside.
size_t HeapInUseBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

CPluginPageInfo Description(int order, int showType, const std::wstring& name, const std::wstring& url) {
    CPluginPageInfo info;
    info.order = order;
    info.showType = showType;
    info.name = name;
    info.url = url;
    info.pCode = showType == 3 ? 99 : 0;  // no tool has code 99: no page
    return info;
}

class LiveWindowPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(g_busOfLiveWindowPagesTest.empty());
        for (const char* path : {"/ppt", "/wb", "/p1", "/p2"})
            server.Page(path);
        app = NewLiveUiApp();
        ASSERT_NE(nullptr, app);
        app->TplRegisterFactory<CRecordingGrid>(TRUE);
        auto* handler = new SOUI::CSouiRealWndHandler();
        app->SetRealWndHandler(handler);
        handler->Release();
        SOUI::SetMessageBoxScript(
            [](HWND, const SOUI::SStringW&, const SOUI::SStringW&, UINT) { return IDOK; });
        CRecordingGrid::events.clear();
    }
    void Start(const wchar_t* cmdLine, const std::vector<CPluginPageInfo>& descriptions = {},
               bool withGrid = true) {
        center = SControlCenter::Create(cmdLine);
        ASSERT_NE(nullptr, center);
        center->GetDataCenter()->SetPptUrl(server.Url("/ppt").c_str());
        center->GetDataCenter()->SetWhiteboardUrl(server.Url("/wb").c_str());
        for (const CPluginPageInfo& info : descriptions)
            center->GetDataCenter()->GetPluginPageInfoMgr()->AddPage(info);
        live = std::make_unique<CLiveDlg>();
        ASSERT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
        if (!withGrid)
            live->DestroyChild(live->FindChildByName(L"videoContainer"));
        CRecordingGrid::recorded = live->FindChildByName(L"videoContainer");
        live->SendMessage(WM_INITDIALOG);
    }
    void TearDown() override {
        DestroyLiveWindow(live);
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        delete app;
        KesClock::SetScaleForTesting(1);
    }
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = kLoadMs) {
        return KesCefTesting::RunLoopUntil(done, timeoutMs);
    }
    SCefPluginWrap* WebPage(int id) { return dynamic_cast<SCefPluginWrap*>(live->FindPage(id)); }
    KESTRIN::SLiveViewTipWnd* TipPanel() {
        return live->FindChildByName2<KESTRIN::SLiveViewTipWnd>(L"viewTipWnd");
    }
    int CurrentId() {
        KESTRIN::CPluginTabPage* page = live->GetCurrentPage();
        return page != nullptr ? page->GetId() : -100;
    }
    bool Loaded(SCefPluginWrap* page) {
        return RunUntil([&] { return page->GetCefWnd()->GetLoadState() == 2; });
    }
    int DisplayType() { return center->GetUILogic()->GetDisplayType(); }

    CPageServer server;
    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    std::unique_ptr<CLiveDlg> live;
    Loglane::CCaptureSink log;
};

TEST_F(LiveWindowPages, WithoutDescriptionsThreeBuiltInPagesAndTheDisplayTypesSelectThem) {
    ASSERT_TRUE(InitCef());
    Start(L"identity=0,");
    EXPECT_FALSE(live->ArePagesBuilt());
    live->EnterClassView();
    ASSERT_TRUE(live->ArePagesBuilt());
    SCefPluginWrap* pages[] = {WebPage(0), WebPage(1), WebPage(2)};
    ASSERT_TRUE(pages[0] != nullptr && pages[1] != nullptr && pages[2] != nullptr);
    EXPECT_EQ(server.Url("/ppt"), pages[0]->GetUrl());
    EXPECT_EQ(server.Url("/wb"), pages[1]->GetUrl());
    EXPECT_EQ(L"", pages[2]->GetUrl());
    SOUI::SWindow* webContainer = live->FindChildByName(L"webcontainer");
    EXPECT_EQ(3, webContainer->GetChildrenCount());
    EXPECT_EQ(nullptr, TipPanel()->GetStrip());
    // The slides page shows first and loads its address.
    EXPECT_EQ(0, CurrentId());
    EXPECT_EQ(0, DisplayType());
    ASSERT_TRUE(Loaded(pages[0]));
    EXPECT_TRUE(pages[0]->GetRealWnd()->IsVisible());
    // A later entry only shows the windows again.
    live->EnterClassView();
    EXPECT_EQ(3, webContainer->GetChildrenCount());

    struct Case {
        int type;
        int current;  // -100: none
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{-1, -100}}) {
        live->OnBinderEvent(0, c.type, nullptr);
        EXPECT_EQ(c.current, CurrentId()) << c.type;
        EXPECT_EQ(c.type, DisplayType()) << c.type;
        for (int id = 0; id < 3; ++id) {
            EXPECT_EQ(id == c.current, pages[id]->GetRealWnd()->IsVisible() != FALSE)
                << c.type << " page " << id;
        }
    }
    ASSERT_TRUE(Loaded(pages[1]));
    EXPECT_EQ(1, server.Loads("/ppt"));
    EXPECT_EQ(1, server.Loads("/wb"));
    // A reload asks the current page, when there is one, for its address again.
    live->OnBinderEvent(1, 0, nullptr);
    live->OnBinderEvent(0, 1, nullptr);
    live->OnBinderEvent(1, 0, nullptr);
    EXPECT_TRUE(RunUntil([&] { return server.Loads("/wb") == 2; }));
    EXPECT_EQ(1, server.Loads("/ppt"));
}

TEST_F(LiveWindowPages, OneDescriptionGetsThePluginContainerWithoutStrip) {
    ASSERT_TRUE(InitCef());
    Start(L"identity=0,", {Description(1, 0, L"Only", server.Url("/p1"))});
    live->EnterClassView();
    auto* container = dynamic_cast<SLivePluginContainerWnd*>(live->FindPage(2));
    ASSERT_NE(nullptr, container);
    EXPECT_NE(nullptr, dynamic_cast<SCefPluginWrap*>(container->FindPage(1)));
    EXPECT_EQ(1, container->GetDefaultPageId());
    EXPECT_NE(nullptr, WebPage(0));
    EXPECT_NE(nullptr, WebPage(1));
    EXPECT_EQ(nullptr, TipPanel()->GetStrip());
    EXPECT_EQ(0, CurrentId());
    EXPECT_FALSE(container->IsVisible());
    // Type 2 shows the container with its default page.
    live->OnBinderEvent(0, 2, nullptr);
    EXPECT_TRUE(container->IsVisible());
    EXPECT_TRUE(RunUntil([&] { return server.Loads("/p1") == 1; }));
}

TEST_F(LiveWindowPages, TwoDescriptionsGetATabEachAndTheStripShowsOnlyOnTheCodePage) {
    ASSERT_TRUE(InitCef());
    // The first description yields no page: the next one is the default.
    Start(L"identity=0,", {Description(1, 3, L"Tool", L""), Description(2, 0, L"First", server.Url("/p1")),
                           Description(3, 0, L"Second", server.Url("/p2"))});
    live->EnterClassView();
    auto* container = dynamic_cast<SLivePluginContainerWnd*>(live->FindPage(2));
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(nullptr, container->FindPage(1));
    auto* first = dynamic_cast<SCefPluginWrap*>(container->FindPage(2));
    auto* second = dynamic_cast<SCefPluginWrap*>(container->FindPage(3));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(2, container->GetDefaultPageId());
    std::list<CPluginPageInfo*>& list = center->GetDataCenter()->GetPluginPageInfoMgr()->GetPageList();
    std::vector<int> defaults;
    for (CPluginPageInfo* info : list)
        defaults.push_back(info->isDefault);
    EXPECT_EQ((std::vector<int>{1, 1, 0}), defaults);

    KESTRIN::SLiveBtnContainerWnd* strip = TipPanel()->GetStrip();
    ASSERT_NE(nullptr, strip);
    EXPECT_EQ(2, strip->GetButtonCount());
    SOUI::SWindow* buttons[] = {strip->GetButton(2, nullptr), strip->GetButton(3, nullptr)};
    ASSERT_TRUE(buttons[0] != nullptr && buttons[1] != nullptr);
    EXPECT_EQ(std::wstring(L"First"), buttons[0]->FindChildByName(L"btn_name")->GetWindowText().c_str());
    EXPECT_EQ(std::wstring(L"Second"), buttons[1]->FindChildByName(L"btn_name")->GetWindowText().c_str());
    EXPECT_LT(buttons[0]->GetWindowRect().left, buttons[1]->GetWindowRect().left);

    struct Case {
        int type;
        bool strip;
        int current;
    };
    for (const Case& c : {Case{2, true, 2}, Case{0, false, 0}, Case{2, true, 2}, Case{-1, false, -100}}) {
        live->OnBinderEvent(0, c.type, nullptr);
        EXPECT_EQ(c.strip, strip->IsVisible() != FALSE) << c.type;
        EXPECT_EQ(c.current, CurrentId()) << c.type;
    }
    // The strip and the container select each other.
    live->OnBinderEvent(0, 2, nullptr);
    EXPECT_EQ(first, container->GetCurrentPage());
    strip->SelectItem(3);
    EXPECT_EQ(second, container->GetCurrentPage());
    EXPECT_TRUE(RunUntil([&] { return server.Loads("/p1") == 1 && server.Loads("/p2") == 1; }));
}

TEST_F(LiveWindowPages, PageArgumentsReachThePagesOnlyAsJson) {
    ASSERT_TRUE(InitCef());
    Start(L"identity=0,");
    live->EnterClassView();
    auto ready = [&](const std::string& page) {
        std::vector<std::string> lines = server.Reports(page);
        return std::find(lines.begin(), lines.end(), "ready 1") != lines.end();
    };
    ASSERT_TRUE(RunUntil([&] { return ready("ppt"); }));
    live->OnBinderEvent(0, 1, nullptr);  // the whiteboard loads
    ASSERT_TRUE(RunUntil([&] { return ready("wb"); }));
    live->OnBinderEvent(0, 0, nullptr);
    server.ClearReports();

    // Nothing runs for a text that is not one JSON value; the pen state
    // needs the own user.
    live->ControlPage(L"1);alert(2");
    live->ControlPage(L"next");
    live->Paint(L"{\"x\":1}//");
    live->Paint(nullptr);
    live->UpdateShutPanel();
    EXPECT_TRUE(log.Contains("CLiveDlg::ControlPage() the argument is not JSON, nothing run"));
    EXPECT_TRUE(log.Contains("CLiveDlg::ControlPage(1);alert(2)"));
    EXPECT_TRUE(log.Contains("CLiveDlg::Paint() the argument is not JSON, nothing run"));

    const std::string object = "{\"page\":3,\"steps\":[1,2.5,null],\"note\":\"a\\\"b');x('\",\"ok\":true}";
    live->ControlPage(SOUI::S_CA2W(object.c_str()).c_str());
    live->ControlPage(L" 5 ");
    live->Paint(L"{\"line\":[[0,0],[10,20]],\"color\":\"#f00\"}");
    auto* self = new CAgoraUser(4321, L"me", 0);
    self->SetBrushState(1);
    center->GetDataCenter()->SetUid(4321);
    center->GetDataCenter()->AddUser(self);
    self->Release();
    live->UpdateShutPanel();

    ASSERT_TRUE(
        RunUntil([&] { return server.Reports("ppt").size() >= 3 && server.Reports("wb").size() >= 2; }));
    // A page that finishes loading meanwhile (the empty third page) sends the
    // pen state again: one line of it is enough.
    auto once = [](std::vector<std::string> lines) {
        auto first = std::find(lines.begin(), lines.end(), "shutPanel 1");
        if (first != lines.end()) {
            lines.erase(std::remove(first + 1, lines.end(), "shutPanel 1"), lines.end());
        }
        return lines;
    };
    EXPECT_EQ((std::vector<std::string>{"controlPage " + object, "controlPage 5", "shutPanel 1"}),
              once(server.Reports("ppt")));
    EXPECT_EQ(
        (std::vector<std::string>{"paint {\"line\":[[0,0],[10,20]],\"color\":\"#f00\"}", "shutPanel 1"}),
        once(server.Reports("wb")));
}

TEST_F(LiveWindowPages, BinderEventsReachTheGridUnderItsOwnNumbers) {
    Start(L"identity=0,");
    std::vector<CAgoraUser*> users;
    auto* blocks = new UsBlocksInfo();
    blocks->dCount = 3;
    struct Case {
        int type;
        intptr_t arg;
        void* data;
        std::vector<GridEvent> grid;
    };
    const Case cases[] = {
        {3, 5, reinterpret_cast<void*>(7), {{8, 7, -1}}},
        {3, 1, nullptr, {}},
        {3, 2, nullptr, {}},
        {4, 9, nullptr, {{9, 9, -1}}},
        {5, reinterpret_cast<intptr_t>(&users), nullptr, {{4, reinterpret_cast<intptr_t>(&users), -1}}},
        {10, 7, new UsAnimationInfo(), {{10, 7, -1}}},
        {11, 7, new UsAnimationInfo(), {{11, 7, -1}}},
        {12, 7, blocks, {{14, 7, 3}}},
        {13, 7, nullptr, {{12, 7, -1}}},
        {14, 7, nullptr, {{13, 7, -1}}},
        {15, 7, nullptr, {{15, 7, -1}}},
        {-1, 7, nullptr, {}},
        {16, 7, nullptr, {}},
    };
    for (const Case& c : cases) {
        CRecordingGrid::events.clear();
        EXPECT_EQ(0, live->OnBinderEvent(c.type, c.arg, c.data)) << c.type;
        EXPECT_EQ(c.grid, CRecordingGrid::events) << c.type;
    }

    // Enlarged videos take the page's place and give it back.
    live->OnBinderEvent(0, 1, nullptr);
    CRecordingGrid::events.clear();
    live->OnBinderEvent(2, 0, &users);
    EXPECT_EQ(-1, DisplayType());
    EXPECT_EQ((std::vector<GridEvent>{{8, 0, -1}, {6, reinterpret_cast<intptr_t>(&users), -1}}),
              CRecordingGrid::events);
    CRecordingGrid::events.clear();
    live->OnBinderEvent(2, 1, nullptr);
    EXPECT_EQ(1, DisplayType());
    EXPECT_EQ((std::vector<GridEvent>{{7, 0, -1}, {8, 0, -1}}), CRecordingGrid::events);
    CRecordingGrid::events.clear();
    live->OnBinderEvent(2, 2, &users);
    EXPECT_EQ((std::vector<GridEvent>{{5, reinterpret_cast<intptr_t>(&users), -1}}), CRecordingGrid::events);
    // The pop-out change hid the tip guide, made for it.
    ASSERT_NE(nullptr, live->GetTipGuide());
    EXPECT_FALSE(::IsWindowVisible(live->GetTipGuide()->m_hWnd));
}

TEST_F(LiveWindowPages, RewardRecordsAreFreedWithoutAGrid) {
    Start(L"identity=0,", {}, false);
    ASSERT_EQ(nullptr, live->FindChildByName(L"videoContainer"));
    auto* blocks = new UsBlocksInfo();
    blocks->dCount = 3;
    live->OnBinderEvent(12, 7, blocks);
    live->OnBinderEvent(10, 7, new UsAnimationInfo());
    live->OnBinderEvent(11, 7, new UsAnimationInfo());
    // Through the messages the rewards code posts, too.
    live->SendMessage(WM_LIVE_BINDER_9 + 3, 7, reinterpret_cast<LPARAM>(new UsBlocksInfo()));
    live->SendMessage(WM_LIVE_BINDER_9 + 1, 7, reinterpret_cast<LPARAM>(new UsAnimationInfo()));
    // Tile questions without a grid leave the answer as it was.
    POINT point = {-5, -5};
    live->GetVideoTileScreenPos(7, &point);
    EXPECT_EQ(-5, point.x);
    EXPECT_TRUE(CRecordingGrid::events.empty());
}

TEST_F(LiveWindowPages, PropsTableOpensAndASecondToggleClosesIt) {
    Start(L"identity=0,");
    EXPECT_FALSE(live->HasPropsTable());
    // The second toggle arrives while the first one's modal run is on.
    live->PostMessage(WM_LIVE_BINDER_8);
    live->OnBinderEvent(8, 0, nullptr);
    EXPECT_FALSE(live->HasPropsTable());
    std::vector<std::string> steps;
    for (const std::string& line : log.Lines()) {
        if (line.find("CLiveDlg::ToggleProps()") != std::string::npos)
            steps.push_back(line);
    }
    ASSERT_EQ(3u, steps.size());
    EXPECT_NE(std::string::npos, steps[0].find("open"));
    EXPECT_NE(std::string::npos, steps[1].find("close"));
    EXPECT_NE(std::string::npos, steps[2].find("closed"));
    // The owner is usable again.
    EXPECT_TRUE(::IsWindowEnabled(live->m_hWnd));
}

TEST_F(LiveWindowPages, GiftAnimationsPlayOneAfterAnotherInOneWindow) {
    Start(L"identity=0,");
    for (const wchar_t* name : {L"gift one", L"gift two", L"gift three"}) {
        auto* gift = new UsAnimationInfo();
        gift->nDuration = 50;
        gift->nMode = 2;  // the comment alone, no picture
        gift->strComment = name;
        live->SendMessage(WM_LIVE_BINDER_9, 0, reinterpret_cast<LPARAM>(gift));
    }
    CPlayAnimationDlg* player = live->GetPlayAnimationWnd();
    ASSERT_NE(nullptr, player);
    SOUI::SWindow* comment = player->FindChildByName(L"animateCommentCenter");
    ASSERT_NE(nullptr, comment);
    std::vector<std::wstring> shown;
    ASSERT_TRUE(RunUntil(
        [&] {
            std::wstring text = comment->GetWindowText().c_str();
            if (!text.empty() && (shown.empty() || shown.back() != text))
                shown.push_back(text);
            return shown.size() == 3;
        },
        10000));
    EXPECT_EQ((std::vector<std::wstring>{L"gift one", L"gift two", L"gift three"}), shown);
    EXPECT_EQ(player, live->GetPlayAnimationWnd());
}

TEST_F(LiveWindowPages, ViewTipFlagsShowTheOptionalButtons) {
    Start(L"identity=0,");
    struct Case {
        int flags;
        bool practice, share, separator;
    };
    for (const Case& c : {Case{6, true, true, true}, Case{0, false, false, false}, Case{2, true, false, true},
                          Case{4, false, true, true}}) {
        live->ShowViewTip(0, L"tip text", nullptr, c.flags);
        EXPECT_EQ(c.practice, live->FindChildByName(L"btn_practice")->IsVisible() != FALSE) << c.flags;
        EXPECT_EQ(c.share, live->FindChildByName(L"btn_shareApp")->IsVisible() != FALSE) << c.flags;
        EXPECT_EQ(c.separator, live->FindChildByName(L"btnSeprate")->IsVisible() != FALSE) << c.flags;
    }
    EXPECT_EQ(std::wstring(L"tip text"), TipPanel()->FindChildByName(L"textTip2")->GetWindowText().c_str());
}

// The exercise window fits the identity, is made once, and owns message
// boxes while it is up.
void CheckExerciseWindow(CLiveDlg& live, bool teacher) {
    // Boxes belong to the class control window that lies over the live
    // window, and to the exercise window while it shows.
    ASSERT_NE(nullptr, live.GetControlWnd());
    const HWND control = live.GetControlWnd()->m_hWnd;
    EXPECT_EQ(control, live.GetOwnerHwnd());
    live.ShowPracticeWnd(true, false);
    SOUI::SHostWnd* practice = live.GetPracticeWnd();
    ASSERT_NE(nullptr, practice);
    EXPECT_EQ(teacher, dynamic_cast<CLivePracticeDlg_T*>(practice) != nullptr);
    EXPECT_EQ(!teacher, dynamic_cast<CLivePracticeDlg_S*>(practice) != nullptr);
    EXPECT_TRUE(::IsWindowVisible(practice->m_hWnd));
    EXPECT_EQ(practice->m_hWnd, live.GetOwnerHwnd());
    // While a picker is up, the window and its exercise window take no input.
    live.Enable(false);
    EXPECT_FALSE(::IsWindowEnabled(live.m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(practice->m_hWnd));
    live.Enable(true);
    EXPECT_TRUE(::IsWindowEnabled(live.m_hWnd));
    EXPECT_TRUE(::IsWindowEnabled(practice->m_hWnd));
    live.ShowPracticeWnd(false, false);
    EXPECT_EQ(practice, live.GetPracticeWnd());
    EXPECT_FALSE(::IsWindowVisible(practice->m_hWnd));
    EXPECT_EQ(control, live.GetOwnerHwnd());
}

TEST_F(LiveWindowPages, TheStudentGetsTheExerciseViewer) {
    Start(L"identity=0,");
    CheckExerciseWindow(*live, false);
}

TEST_F(LiveWindowPages, TheTeacherGetsTheExerciseEditor) {
    Start(L"identity=1,");
    CheckExerciseWindow(*live, true);
}

}  // namespace

// The live window takes a page's "OpenBrowser" and "saveHomeworkResponse"
// copies and frees them: a page calling them again and again does not grow
// the client. What the heap holds is counted, so a few calls show it.
TEST_F(LiveWindowPages, APagesOpenBrowserAndHomeworkCopiesAreFreed) {
    ASSERT_TRUE(InitCef());
    // Each call's text is 256 Ki characters: its copy here is 1 MiB.
    const int kCalls = 24;
    const size_t kChars = 256 * 1024;
    const size_t kCopyBytes = kChars * sizeof(wchar_t);
    server.Html("/calls", "<html><body><script>var text = new Array(" + std::to_string(kChars + 1) +
                              ").join('x');"
                              "for (var i = 0; i < " +
                              std::to_string(kCalls) +
                              "; ++i) {"
                              " OpenBrowser(text); saveHomeworkResponse(text); }"
                              "NotifyError('calls done');</script></body></html>");
    Start(L"identity=0,", {Description(1, 0, L"Calls", server.Url("/calls"))});
    live->EnterClassView();
    ASSERT_NE(nullptr, dynamic_cast<SLivePluginContainerWnd*>(live->FindPage(2)));
    size_t before = HeapInUseBytes();
    live->OnBinderEvent(0, 2, nullptr);
    // The page's calls come in order: its last one is logged after the
    // others were posted, and the window takes its posts in order too.
    ASSERT_TRUE(RunUntil([&] { return log.Contains("CLiveDlg::OnWebErrorMsg: not JSON, ignored"); }, 120000));
    EXPECT_FALSE(log.Contains("CLiveDlg::OnOpenBrowser() not a web address, ignored"));
    size_t after = HeapInUseBytes();
    size_t grown = after > before ? after - before : 0;
    // Kept, the copies of either call alone would be 24 MiB. The page's
    // browser and its buffers take about 5 MiB however many calls it makes
    // (2 to 32 alike), so the bound is half of those copies.
    EXPECT_LT(grown, kCalls * kCopyBytes / 2) << "grew by " << grown << " bytes";
}

// The media join opens every page's tools: the default plug-in page loads
// while its tab has never been shown.
TEST_F(LiveWindowPages, TheJoinLoadsTheDefaultPluginPageWithoutItsTab) {
    ASSERT_TRUE(InitCef());
    Start(L"identity=0,",
          {Description(1, 0, L"First", server.Url("/p1")), Description(2, 0, L"Second", server.Url("/p2"))});
    live->EnterClassView();
    auto* container = dynamic_cast<SLivePluginContainerWnd*>(live->FindPage(2));
    ASSERT_NE(nullptr, container);
    EXPECT_FALSE(container->IsVisible());
    EXPECT_EQ(0, server.Loads("/p1"));
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_LOGIN, 1001);
    EXPECT_TRUE(log.Contains("CLiveDlg::OnEIDJoinChannelSuccess(1001)"));
    EXPECT_TRUE(RunUntil([&] { return server.Loads("/p1") == 1; }));
    EXPECT_FALSE(container->IsVisible());
    EXPECT_EQ(0, server.Loads("/p2"));
}

// A page whose browser cannot be made (here: the engine was never started)
// is left out; the live window shows the others and goes on.
TEST_F(LiveWindowPages, PagesWhoseBrowserCannotBeMadeAreLeftOut) {
    {
        KESTRIN::CefWnd probe;
        if (probe.Create(nullptr, WS_POPUP, 0, 0, 0, 10, 10) != nullptr) {
            probe.DestroyWindow();
            GTEST_SKIP() << "the engine was started by an earlier test of this process";
        }
    }
    Start(L"identity=0,", {Description(1, 0, L"First", server.Url("/p1"))});
    live->EnterClassView();
    EXPECT_TRUE(log.Contains("CefWnd: no browser for the page"));
    EXPECT_TRUE(log.Contains("no browser window for page"));
    EXPECT_EQ(nullptr, WebPage(0));
    EXPECT_EQ(nullptr, WebPage(1));
    // The plug-in container stands, without its page.
    EXPECT_EQ(1, live->FindChildByName(L"webcontainer")->GetChildrenCount());
    auto* container = dynamic_cast<SLivePluginContainerWnd*>(live->FindPage(2));
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(nullptr, container->FindPage(1));
    // The display types and the join find no page and change nothing else.
    for (int type : {1, 2, 0})
        live->OnBinderEvent(0, type, nullptr);
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_LOGIN, 1001);
    EXPECT_TRUE(log.Contains("CLiveDlg::OnEIDJoinChannelSuccess(1001)"));
    EXPECT_TRUE(live->IsWindow());
}
