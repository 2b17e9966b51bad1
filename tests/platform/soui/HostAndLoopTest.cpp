// Host windows on native windows, the message loop with its idle step,
// modal dialogs, message boxes and the hand-over to the UI thread.
#include <atomic>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CCaptureSink.h"
#include "KesBusProbe.h"
#include "SouiTestSupport.h"
#include "WindowThread.h"

using namespace SOUI;

namespace {

class HostAndLoopTest : public souitest::AppFixture {};

class CountingLoop : public SMessageLoop {
public:
    BOOL OnIdle(int nIdleCount) override {
        ++idleCalls;
        if (quitOnIdle) {
            PostQuitMessage(7);
        }
        return SMessageLoop::OnIdle(nIdleCount);
    }
    int idleCalls = 0;
    bool quitOnIdle = false;
};

TEST_F(HostAndLoopTest, OnIdleRunsWhenTheQueueIsEmpty) {
    CountingLoop loop;
    std::vector<int> handled;
    SNotifyCenter center;
    center.RunOnUIAsync([&] { handled.push_back(loop.idleCalls); });
    center.RunOnUIAsync([&] {
        handled.push_back(loop.idleCalls);
        loop.quitOnIdle = true;
    });
    EXPECT_EQ(loop.Run(), 7);
    // Both queued messages ran before the first idle step; the idle step then quit.
    EXPECT_EQ(handled, (std::vector<int>{0, 0}));
    EXPECT_GE(loop.idleCalls, 1);
}

TEST_F(HostAndLoopTest, RunOnUIFromAWorkerRunsOnTheUIThread) {
    SNotifyCenter center;
    ASSERT_EQ(SNotifyCenter::getSingletonPtr(), &center);
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id syncRanOn, asyncRanOn;
    std::atomic<bool> syncReturned{false};
    std::thread worker([&] {
        EXPECT_FALSE(center.IsUIThread());
        EXPECT_TRUE(center.RunOnUISync([&] { syncRanOn = std::this_thread::get_id(); }));
        syncReturned = syncRanOn == uiThread;  // the work is done when RunOnUISync returns
        center.RunOnUIAsync([&] {
            asyncRanOn = std::this_thread::get_id();
            PostQuitMessage(0);
        });
    });
    SMessageLoop loop;
    loop.Run();
    worker.join();
    EXPECT_TRUE(syncReturned);
    EXPECT_EQ(asyncRanOn, uiThread);
    bool ranInline = false;
    center.RunOnUISync([&] { ranInline = true; });  // on the UI thread: at once
    EXPECT_TRUE(ranInline);
}

TEST_F(HostAndLoopTest, QueuedWorkIsFreedWhenTheCentreGoesFirst) {
    auto counter = std::make_shared<int>(0);
    {
        SNotifyCenter center;
        center.RunOnUIAsync([counter] { ++*counter; });
    }  // never ran; the queued task is freed (the sanitizer sees a leak otherwise)
    EXPECT_EQ(*counter, 0);
    EXPECT_EQ(counter.use_count(), 1);
}

class TestDialog : public SHostDialog {
public:
    TestDialog() : SHostDialog(L"LAYOUT:XML_DLG") {}
    void OnOk() { EndDialog(42); }
    void OnCancel() { EndDialog(IDCANCEL); }
    BOOL OnInitDialog(HWND, LPARAM) {
        initialised = true;
        if (placeAt.x >= 0) {
            SetWindowPos(nullptr, placeAt.x, placeAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        SetMsgHandled(FALSE);
        return TRUE;
    }
    bool initialised = false;
    POINT placeAt{-1, -1};  // where the dialog places itself as it starts

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_ok", OnOk)
    EVENT_NAME_COMMAND(L"btn_cancel", OnCancel)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(TestDialog)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SHostDialog)
    END_MSG_MAP()
};

TEST_F(HostAndLoopTest, DoModalRunsANestedLoopAndAnswersTheEndDialogValue) {
    SNotifyCenter center;
    SHostWnd owner(L"LAYOUT:XML_NESTED");
    ASSERT_NE(owner.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    TestDialog dlg;
    bool ownerDisabledWhileModal = false;
    center.RunOnUIAsync([&] {
        EXPECT_TRUE(dlg.IsModalRunning());
        ownerDisabledWhileModal = !IsWindowEnabled(owner.m_hWnd);
        EXPECT_TRUE(SUiDriver::Type(&dlg, L"edit_name", L"typed"));
        EXPECT_TRUE(SUiDriver::Click(&dlg, L"btn_ok"));
    });
    EXPECT_EQ(dlg.DoModal(owner.m_hWnd), 42);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_TRUE(ownerDisabledWhileModal);
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    EXPECT_FALSE(dlg.IsWindow());  // destroyed when the modal run ends
    owner.DestroyWindow();
}

// Where a modal dialog opens: centred on its owner, unless it was placed
// before the run or places itself as it starts.
TEST_F(HostAndLoopTest, AModalDialogOpensCentredOnItsOwnerUnlessItPlacedItself) {
    SNotifyCenter center;
    SHostWnd owner(L"LAYOUT:XML_NESTED");
    ASSERT_NE(owner.Create(nullptr, WS_POPUP, 0, 100, 80, 400, 300), nullptr);
    owner.ShowWindow(SW_SHOW);
    struct Case {
        const char* what;
        bool madeBefore;
        POINT placeAt;
        POINT expected;
    };
    // XML_DLG is 200 x 100: centred on 100,80 400 x 300 it sits at 200,180.
    const Case cases[] = {{"centred on the owner", false, {-1, -1}, {200, 180}},
                          {"made and placed before", true, {-1, -1}, {30, 40}},
                          {"placed as it starts", false, {50, 60}, {50, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog dlg;
        dlg.placeAt = c.placeAt;
        if (c.madeBefore) {
            ASSERT_NE(dlg.Create(owner.m_hWnd, WS_POPUP, 0, 30, 40, 0, 0), nullptr);
        }
        RECT shown{};
        center.RunOnUIAsync([&] {
            dlg.GetWindowRect(&shown);
            dlg.EndDialog(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(owner.m_hWnd), IDOK);
        EXPECT_EQ(shown.left, c.expected.x);
        EXPECT_EQ(shown.top, c.expected.y);
        EXPECT_EQ(shown.right - shown.left, 200);
    }
    owner.DestroyWindow();
}

// A host window created without a place (CW_USEDEFAULT) opens centred on its
// shown owner, as a dialog does, not in the screen's corner.
TEST_F(HostAndLoopTest, AHostWindowGivenNoPlaceOpensCentredOnItsOwner) {
    SHostWnd owner(L"LAYOUT:XML_NESTED");
    ASSERT_NE(owner.Create(nullptr, WS_POPUP, 0, 100, 80, 400, 300), nullptr);
    owner.ShowWindow(SW_SHOW);
    SHostWnd popup(L"LAYOUT:XML_DLG");
    ASSERT_NE(popup.Create(owner.m_hWnd, WS_POPUP, 0, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), nullptr);
    RECT shown{};
    popup.GetWindowRect(&shown);
    EXPECT_EQ(shown.left, 200);
    EXPECT_EQ(shown.top, 180);
    // One given a place keeps it.
    SHostWnd placed(L"LAYOUT:XML_DLG");
    ASSERT_NE(placed.Create(owner.m_hWnd, WS_POPUP, 0, 30, 40, 0, 0), nullptr);
    placed.GetWindowRect(&shown);
    EXPECT_EQ(shown.left, 30);
    EXPECT_EQ(shown.top, 40);
    placed.DestroyWindow();
    popup.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(HostAndLoopTest, AQuitDuringAModalRunEndsItAndReachesTheOuterLoop) {
    SNotifyCenter center;
    TestDialog dlg;
    center.RunOnUIAsync([] { PostQuitMessage(3); });
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    SMessageLoop outer;
    EXPECT_EQ(outer.Run(), 3);
}

TEST_F(HostAndLoopTest, MessageBoxAnswersAreScriptedOrClickedOnTheTemplate) {
    SStringW seenText, seenCaption;
    SetMessageBoxScript([&](HWND, const SStringW& text, const SStringW& caption, UINT type) {
        seenText = text;
        seenCaption = caption;
        return (type & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(SMessageBox(nullptr, L"Leave?", L"Tip", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(seenText, L"Leave?");
    EXPECT_EQ(seenCaption, L"Tip");
    SetMessageBoxScript(nullptr);

    pugi::xml_document doc;
    ASSERT_TRUE(app->LoadXmlDocument(doc, L"XML_MSGBOX", L"LAYOUT"));
    ASSERT_TRUE(SetMsgTemplate(doc.child("SOUI")));
    SNotifyCenter center;
    bool thirdHidden = false;
    center.RunOnUIAsync([&] {
        // The box is the active modal host: find it by its window.
        HWND box = FindWindowW(L"SOUIHOST", nullptr);
        SHostWnd* host = SHostWnd::FromHwnd(box);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->FindChildByName(L"msgtext")->GetWindowText(), L"Save?");
        thirdHidden = !host->FindChildByName(L"button3rd")->IsVisible();
        EXPECT_TRUE(SUiDriver::Click(host, L"button2nd"));
    });
    EXPECT_EQ(SMessageBox(nullptr, L"Save?", L"Tip", MB_YESNO), IDNO);
    EXPECT_TRUE(thirdHidden);
}

TEST_F(HostAndLoopTest, AnInterruptAnswersTheOpenMessageBoxWithItsFirstButton) {
    pugi::xml_document doc;
    ASSERT_TRUE(app->LoadXmlDocument(doc, L"XML_MSGBOX", L"LAYOUT"));
    ASSERT_TRUE(SetMsgTemplate(doc.child("SOUI")));
    SNotifyCenter center;
    // Ctrl-C at a question confirms it, whichever buttons it has.
    center.RunOnUIAsync([] { raise(SIGINT); });
    EXPECT_EQ(SMessageBox(nullptr, L"Leave?", L"Tip", MB_OKCANCEL), IDOK);
    center.RunOnUIAsync([] { raise(SIGINT); });
    EXPECT_EQ(SMessageBox(nullptr, L"Save?", L"Tip", MB_YESNO), IDYES);
    // A WM_COMMAND of an id the box does not show presses nothing.
    center.RunOnUIAsync([&] {
        HWND box = FindWindowW(L"SOUIHOST", nullptr);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, 0), 0);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    });
    EXPECT_EQ(SMessageBox(nullptr, L"Leave?", L"Tip", MB_OKCANCEL), IDCANCEL);
}

}  // namespace

namespace {

// The hand-over window's messages carry the address of the work to run:
// another process can neither find that window nor post or send them.
TEST_F(HostAndLoopTest, TheHandOverWindowIsOutOfOtherProcessesReach) {
    SNotifyCenter center;
    // A top-level window of this process, so that the bus answers others.
    CWindowThread visible([](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; },
                          L"SOUI_BUS_WINDOW");
    ASSERT_NE(visible.Window(), nullptr);
    ASSERT_NE(KesWin32::AskOwnBusFind(nullptr, L"SOUI_BUS_WINDOW"), 0u);
    EXPECT_EQ(KesWin32::AskOwnBusFind(L"SNotifyCenterWnd", nullptr), 0u);
    const UINT runSync = 0x8000 + 0x5301;
    const UINT runAsync = 0x8000 + 0x5302;
    EXPECT_FALSE(KesWin32::AskOwnBusPost(center.GetNotifyHwnd(), runAsync, 0x1234, 0));
    EXPECT_FALSE(KesWin32::AskOwnBusPost(center.GetNotifyHwnd(), runSync, 0x1234, 0));
    // Nor through a window of this process that others may reach.
    EXPECT_FALSE(KesWin32::AskOwnBusPost(visible.Window(), runAsync, 0x1234, 0));
}

TEST_F(HostAndLoopTest, ChildrenAreMadeAndDestroyedOnlyOnTheHostThread) {
    Loglane::CCaptureSink capture;
    SHostWnd host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 100, 100), nullptr);
    SWindow* kept = host.CreateChildren(L"<window name=\"kept\" pos=\"0,0,10,10\"/>");
    ASSERT_NE(kept, nullptr);
    SWindow* made = kept;
    BOOL destroyed = TRUE;
    std::thread([&] {
        made = host.CreateChildren(L"<window name=\"other\"/>");
        destroyed = host.DestroyChild(kept);
        host.DestroyAllChildren();
    }).join();
    EXPECT_EQ(made, nullptr);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(host.GetChildrenCount(), 1);
    EXPECT_EQ(host.FindChildByName(L"kept"), kept);
    int refused = 0;
    for (const std::string& line : capture.Lines()) {
        refused += line.find("not on the host window's thread") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refused, 3);
    // On the host's own thread both work.
    EXPECT_NE(host.CreateChildren(L"<window name=\"other\"/>"), nullptr);
    EXPECT_TRUE(host.DestroyChild(kept));
    host.DestroyWindow();
}

}  // namespace
