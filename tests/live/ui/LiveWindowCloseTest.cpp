// The live window's set-up, satellites, layout and closing over the live
// client's UI application and the real res folder: the question asked for
// each close reason, the quit notice that a main client window in another
// process receives, the tear-down with its waits on a fast clock, the
// teacher's extras, and what minimising hides.
#include <windows.h>

#include "CCaptureSink.h"
#include "CChildProcess.h"
#include "CLiveControlDlg.h"
#include "CLiveDlg.h"
#include "LiveUiApp.h"
#include "CLiveLoadingDlg.h"
#include "CLiveTopDlg.h"
#include "CLoginLogic.h"
#include "CPlayAnimationDlg.h"
#include "CPluginTabPage.h"
#include "CZegoCallBack.h"
#include "InProcessMessages.h"
#include "UsAnimationInfo.h"
#include "ZegoStreamEvent.h"
#include "KesClock.h"
#include "PrivateBus.h"
#include "RegisterLiveUiClasses.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SMessageLoop.h"
#include "SUiDriver.h"
#include "TestFiles.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string& g_busOfLiveWindowCloseTest = kestest::UsePrivateBus();

struct Question {
    std::wstring text;
    std::wstring caption;
    UINT type;
};

class LiveWindowCloseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The waits of closing (320 ms, 220 ms and 30 s) run in a moment.
        KesClock::SetScaleForTesting(10000);
    }
    void Start(const wchar_t* cmdLine) {
        app = NewLiveUiApp();
        ASSERT_NE(nullptr, app);
        center = SControlCenter::Create(cmdLine);
        ASSERT_NE(nullptr, center);
        SOUI::SetMessageBoxScript(
            [this](HWND, const SOUI::SStringW& text, const SOUI::SStringW& caption, UINT type) {
                questions.push_back({text.c_str(), caption.c_str(), type});
                return answer;
            });
    }
    // A live window as start-up makes it; initialised unless told otherwise.
    std::unique_ptr<CLiveDlg> NewLive(bool init = true) {
        auto live = std::make_unique<CLiveDlg>();
        EXPECT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
        if (init) {
            live->SendMessage(WM_INITDIALOG);
        }
        return live;
    }
    void TearDown() override {
        for (auto& live : lives) {
            if (live->IsWindow())
                live->DestroyWindow();
        }
        lives.clear();
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        delete app;
        KesClock::SetScaleForTesting(1);
    }
    static std::wstring Resolve(const wchar_t* name) { return SOUI::SApplication::ResolveText(name).c_str(); }
    // Every captured line, for a failure's message.
    std::string Joined() const {
        std::string all;
        for (const std::string& line : log.Lines())
            all += line + "\n";
        return all;
    }
    // The first captured line that holds the text, -1 for none.
    int IndexOf(const std::string& text) const {
        std::vector<std::string> lines = log.Lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    }

    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    std::vector<std::unique_ptr<CLiveDlg>> lives;
    std::vector<Question> questions;
    int answer = IDOK;
    Loglane::CCaptureSink log;
};

TEST_F(LiveWindowCloseTest, EachCloseReasonAsksOrLeavesAndTheMainClientHearsWhy) {
    Start(L"identity=0,");
    kestest::CChildProcess mainClient;
    ASSERT_TRUE(mainClient.Start(kestest::FixturePath("kes_bus_peer"), {"SOUIHOST", "KESTRIN_MAIN"}));
    ASSERT_FALSE(mainClient.WaitLine("READY").empty());
    struct Case {
        int reason;
        int answer;
        const wchar_t* question;  // null: none asked
        bool closes;
    };
    const Case cases[] = {
        {0, IDCANCEL, L"@string/msgbox_exitClass", false},
        {10, IDCANCEL, L"@string/err_common_callTickOut", false},
        {0, IDOK, L"@string/msgbox_exitClass", true},
        {10, IDOK, L"@string/err_common_callTickOut", true},
        {2, IDCANCEL, nullptr, true},
        {4, IDCANCEL, nullptr, true},
        {6, IDCANCEL, nullptr, true},
        {7, IDCANCEL, nullptr, true},
        {8, IDCANCEL, nullptr, true},
        {9, IDCANCEL, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SCOPED_TRACE(c.answer);
        lives.push_back(NewLive());
        CLiveDlg& live = *lives.back();
        CLiveControlDlg* control = live.GetControlWnd();
        ASSERT_NE(nullptr, control);
        center->SetExitCode(c.reason);
        questions.clear();
        answer = c.answer;
        live.SendMessage(WM_CLOSE);
        if (c.question != nullptr) {
            ASSERT_EQ(1u, questions.size());
            EXPECT_EQ(Resolve(c.question), questions[0].text);
            EXPECT_EQ(Resolve(L"@string/tip_common_header"), questions[0].caption);
            EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL), questions[0].type & MB_TYPEMASK);
        } else {
            EXPECT_TRUE(questions.empty());
        }
        EXPECT_EQ(!c.closes, live.IsWindow() != FALSE);
        EXPECT_EQ(!c.closes, control->IsWindow() != FALSE);
        if (c.closes) {
            // The notices come in the order of the closes: a kept lesson
            // sent none before this one.
            EXPECT_EQ("MSG 1088 " + std::to_string(c.reason) + " 0", mainClient.WaitLine("MSG"));
            EXPECT_FALSE(live.GetStatusWnd()->IsWindow());
            EXPECT_FALSE(live.GetPlayAnimationWnd()->IsWindow());
            // A second close of a window that is gone does nothing.
            live.OnClose();
        }
    }
    // The leave ran inside each close, the 30 s release after the window went.
    int exit = IndexOf("SControlCenter::Exit");
    int destroy = IndexOf("CLiveDlg::OnDestroy()");
    int release = IndexOf("releases the media engine in 30 s");
    EXPECT_TRUE(exit >= 0 && exit < destroy && destroy < release) << exit << " " << destroy << " " << release;
    mainClient.Command("quit");
}

TEST_F(LiveWindowCloseTest, WithoutAMainClientClosingCompletesAndTheLoopEnds) {
    Start(L"identity=0,");
    lives.push_back(NewLive());
    CLiveDlg& live = *lives.back();
    center->SetExitCode(9);
    // The program's loop runs until the window is gone.
    live.PostMessage(WM_CLOSE);
    SOUI::SMessageLoop* loop = app->GetMsgLoop();
    EXPECT_EQ(0, loop->Run());
    EXPECT_FALSE(live.IsWindow());
    // The class information request finds no service; when its failure
    // reaches the window before the close does, it sets its own reason (6).
    int reason = center->GetCloseReason();
    EXPECT_TRUE(reason == 9 || reason == 6) << reason;
    EXPECT_TRUE(log.Contains("no main client window, close reason " + std::to_string(reason))) << Joined();
    EXPECT_TRUE(log.Contains("releases the media engine")) << Joined();
}

TEST_F(LiveWindowCloseTest, TheTeacherGetsTheTopBarRecordingButtonAndRecorderWatch) {
    struct Case {
        const wchar_t* cmdLine;
        bool teacher;
    };
    for (const Case& c :
         {Case{L"identity=1,", true}, Case{L"identity=0,", false}, Case{L"identity=2,", false}}) {
        SCOPED_TRACE(c.teacher);
        Start(c.cmdLine);
        auto live = NewLive();
        EXPECT_EQ(c.teacher, live->GetTopBar() != nullptr);
        EXPECT_EQ(c.teacher, live->FindChildByName(L"btn_recording")->IsVisible() != FALSE);
        EXPECT_EQ(c.teacher, live->FindChildByName(L"btnSeprate")->IsVisible() != FALSE);
        EXPECT_FALSE(live->FindChildByName(L"btn_practice")->IsVisible());
        EXPECT_FALSE(live->FindChildByName(L"btn_shareApp")->IsVisible());
        // Timer 1000 runs for the teacher only (a timer that exists is killed).
        EXPECT_EQ(c.teacher, ::KillTimer(live->m_hWnd, 1000) != FALSE);
        // Bound to the control window, which lies over it; all three take
        // the work area, hidden until the lesson is entered.
        CLiveControlDlg* control = live->GetControlWnd();
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(static_cast<KESTRIN::IBinderObj*>(control), live->GetBinderPartner());
        RECT work{}, own{}, under{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        ::GetWindowRect(live->m_hWnd, &own);
        ::GetWindowRect(control->m_hWnd, &under);
        EXPECT_EQ(work.right - work.left, own.right - own.left);
        EXPECT_EQ(own.left, under.left);
        EXPECT_EQ(own.bottom, under.bottom);
        EXPECT_FALSE(::IsWindowVisible(live->m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(control->m_hWnd));
        ASSERT_NE(nullptr, live->GetPlayAnimationWnd());
        EXPECT_FALSE(::IsWindowVisible(live->GetPlayAnimationWnd()->m_hWnd));
        live->ShowWindowAll(SW_SHOW);
        EXPECT_TRUE(::IsWindowVisible(control->m_hWnd));
        if (c.teacher) {
            EXPECT_TRUE(::IsWindowVisible(live->GetTopBar()->m_hWnd));
        }
        // Moved from anywhere, the control window follows.
        ::SetWindowPos(live->m_hWnd, nullptr, 40, 30, 900, 600, SWP_NOZORDER);
        ::GetWindowRect(control->m_hWnd, &under);
        EXPECT_EQ((std::vector<LONG>{40, 30, 940, 630}),
                  (std::vector<LONG>{under.left, under.top, under.right, under.bottom}));
        live->SetWindowPosAll(HWND_NOTOPMOST, 10, 20, 1000, 700, 0);
        ::GetWindowRect(control->m_hWnd, &under);
        EXPECT_EQ(10, under.left);
        EXPECT_EQ(720, under.bottom);
        live->DestroyWindow();
        live.reset();
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        delete app;
        app = nullptr;
    }
}

TEST_F(LiveWindowCloseTest, SizeMessagesWaitForTheEndOfInitialisation) {
    Start(L"identity=0,");
    lives.push_back(NewLive(false));
    CLiveDlg& live = *lives.back();
    SOUI::CRect before = live.SOUI::SWindow::GetWindowRect();
    EXPECT_EQ(0, live.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)));
    // Neither the live window nor the host laid anything out.
    EXPECT_FALSE(log.Contains("CLiveDlg::OnSize"));
    EXPECT_EQ(before, live.SOUI::SWindow::GetWindowRect());
    live.SendMessage(WM_INITDIALOG);
    live.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_TRUE(log.Contains("CLiveDlg::OnSize"));
    EXPECT_EQ(640, live.SOUI::SWindow::GetWindowRect().Width());
    // Minimised sizes lay nothing out either.
    log.Clear();
    live.SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(640, 480));
    EXPECT_FALSE(log.Contains("CLiveDlg::OnSize"));
}

// A page whose window is a native window of its own.
class NativePage : public KESTRIN::CPluginTabPage {
public:
    explicit NativePage(HWND window) : m_window(window) {}
    int GetPageType() override { return 0; }
    HWND GetHwnd() override { return m_window; }
    int Show(int show) override {
        ::ShowWindow(m_window, show != 0 ? SW_SHOW : SW_HIDE);
        return KESTRIN::CPluginTabPage::Show(show);
    }

private:
    HWND m_window;
};

HWND CreateNativeWindow() {
    static bool registered = [] {
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = DefWindowProcW;
        wndClass.lpszClassName = L"LiveCloseTestPage";
        return RegisterClassExW(&wndClass) != 0;
    }();
    return registered ? CreateWindowExW(0, L"LiveCloseTestPage", L"page", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                        100, nullptr, nullptr, nullptr, nullptr)
                      : nullptr;
}

TEST_F(LiveWindowCloseTest, MinimisingHidesTheNativeWindowsOverTheLessonUntilRestored) {
    Start(L"identity=1,");
    lives.push_back(NewLive());
    CLiveDlg& live = *lives.back();
    HWND pageWnd = CreateNativeWindow();
    ASSERT_NE(nullptr, pageWnd);
    live.AddPage(5, new NativePage(pageWnd), 1, 0);  // closed and deleted with the window
    live.ShowWindowAll(SW_SHOW);
    HWND control = live.GetControlWnd()->m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(pageWnd));
    ASSERT_TRUE(::IsWindowVisible(control));

    EXPECT_TRUE(SOUI::SUiDriver::Click(&live, L"btn_min"));
    EXPECT_TRUE(::IsIconic(live.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(pageWnd));
    EXPECT_FALSE(::IsWindowVisible(control));
    // Restoring brings back what minimising hid, and lays the window out.
    log.Clear();
    ::ShowWindow(live.m_hWnd, SW_RESTORE);
    EXPECT_TRUE(::IsWindowVisible(pageWnd));
    EXPECT_TRUE(::IsWindowVisible(control));
    EXPECT_TRUE(log.Contains("CLiveDlg::OnSize"));
    // A second restore shows nothing that was hidden since.
    ::ShowWindow(pageWnd, SW_HIDE);
    live.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_FALSE(::IsWindowVisible(pageWnd));
    live.DestroyWindow();
    DestroyWindow(pageWnd);
}

TEST_F(LiveWindowCloseTest, APopUpIsDestroyedOnItsCloseAndRecordsLeftInTheQueueAreFreed) {
    Start(L"identity=0,");
    lives.push_back(NewLive());
    CLiveDlg& live = *lives.back();
    auto* popup = new PopupWebWnd();
    ASSERT_NE(nullptr, popup->Create(live.m_hWnd, CW_USEDEFAULT, 0, 0, 0));
    HWND popupWnd = popup->m_hWnd;
    live.SendMessage(WM_LIVE_CLOSE_POPUP_WEB, reinterpret_cast<WPARAM>(popup));
    EXPECT_FALSE(::IsWindow(popupWnd));
    // Posted records that the window never takes: freed when it goes (the
    // sanitizer build reports any that is not).
    wchar_t* text = new wchar_t[4]{L'e', L'r', L'r', 0};
    ASSERT_TRUE(live.PostMessage(WM_LIVE_CLASS_INFO_ERROR, 401, reinterpret_cast<LPARAM>(text)));
    ASSERT_TRUE(live.PostMessage(WM_LIVE_WEB_ERROR, reinterpret_cast<WPARAM>(new std::wstring(L"{}"))));
    auto* volume = new _AGE_AUDIO_VOLUME_INDICATION();
    volume->speakers.push_back({7, 9});
    ASSERT_TRUE(
        live.PostMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_AUDIO_VOLUME, reinterpret_cast<LPARAM>(volume)));
    ASSERT_TRUE(live.PostMessage(WM_LIVE_CLOSE_POPUP_WEB, reinterpret_cast<WPARAM>(new PopupWebWnd())));
    // Every other record of the window's messages, as their posters make it.
    ASSERT_TRUE(
        KESTRIN::PostRecord<WM_LIVE_CLASS_INFO_RESULT>(live.m_hWnd, KESTRIN::CopyText(L"settings"), 1));
    ASSERT_TRUE(
        KESTRIN::PostRecord<WM_LIVE_OPEN_BROWSER>(live.m_hWnd, KESTRIN::CopyText(L"https://a.test/")));
    ASSERT_TRUE(KESTRIN::PostRecord<WM_WEB_OPEN_BROWSER>(live.m_hWnd, KESTRIN::CopyText(L"https://b.test/")));
    ASSERT_TRUE(KESTRIN::PostRecord<WM_WEB_SAVE_HOMEWORK>(live.m_hWnd, KESTRIN::CopyText(L"{}")));
    ASSERT_TRUE(
        KESTRIN::PostRecord<WM_LIVE_WEB_EXCITATION>(live.m_hWnd, std::make_unique<std::wstring>(L"{}")));
    ASSERT_TRUE(KESTRIN::PostRecord<WM_LIVE_BINDER_9>(live.m_hWnd, std::make_unique<UsAnimationInfo>(), 7));
    ASSERT_TRUE(KESTRIN::PostRecord<WM_LIVE_BINDER_10>(live.m_hWnd, std::make_unique<UsAnimationInfo>(), 7));
    ASSERT_TRUE(KESTRIN::PostRecord<WM_LIVE_BINDER_11>(live.m_hWnd, std::make_unique<UsAnimationInfo>(), 7));
    ASSERT_TRUE(KESTRIN::PostRecord<WM_LIVE_BINDER_12>(live.m_hWnd, std::make_unique<UsBlocksInfo>(), 7));
    center->SetExitCode(6);
    live.SendMessage(WM_CLOSE);
    EXPECT_FALSE(live.IsWindow());
    for (UINT message : KESTRIN::LiveWindowRecordMessages::kMessages) {
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, message, message, PM_REMOVE)) << message;
    }
}

}  // namespace
