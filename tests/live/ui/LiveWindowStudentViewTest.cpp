// A student's live window, over the live client's UI application, the real
// res folder and the real student role: what the student sees and can use on
// the teacher's tile, and the title row, which keeps its place however often
// the window is laid out.
#include <windows.h>

#include "CAgoraUser.h"
#include "CCaptureSink.h"
#include "CLiveControlDlg.h"
#include "CLiveDlg.h"
#include "CLiveLoadingDlg.h"
#include "CLiveTopDlg.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "LiveUiApp.h"
#include "PrivateBus.h"
#include "SControlCenter.h"
#include "SLiveVideoContainerWnd.h"
#include "SMessageBoxScript.h"
#include "SVideoControlWnd.h"
#include "SVideoWrapWnd.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const std::string& g_busOfLiveWindowStudentViewTest = kestest::UsePrivateBus();

const int kOwn = 1001;
const int kTeacher = 3000;

// The texts the session's sender thread hands out.
class CSent {
public:
    void Add(const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_texts.push_back(text);
        }
        m_cond.notify_all();
    }
    // Waits for a text holding `mark`; all texts up to it.
    std::vector<std::string> UpTo(const std::string& mark) {
        std::unique_lock<std::mutex> lock(m_lock);
        auto has = [&] {
            for (const std::string& text : m_texts)
                if (text.find(mark) != std::string::npos)
                    return true;
            return false;
        };
        m_cond.wait_for(lock, std::chrono::seconds(20), has);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::vector<std::string> m_texts;
};

class LiveWindowStudentViewTest : public ::testing::Test {
protected:
    void Start(const wchar_t* cmdLine) {
        app = NewLiveUiApp();
        ASSERT_NE(nullptr, app);
        center = SControlCenter::Create(cmdLine);
        ASSERT_NE(nullptr, center);
        CDataCenter* data = center->GetDataCenter();
        data->SetUid(kOwn);
        data->SetTeacherUid(kTeacher);
        bool teaches = std::wstring(cmdLine).find(L"identity=1") != std::wstring::npos;
        auto* own = new CAgoraUser(kOwn, L"Own User", teaches);
        data->AddUser(own);
        own->Release();
        if (!teaches) {
            teacher = new CAgoraUser(kTeacher, L"Teacher", 1);
            teacher->SetCameraOpen(true);
            data->AddUser(teacher);
            teacher->Release();  // the user list keeps its own reference
        }
        SOUI::SetMessageBoxScript(
            [](HWND, const SOUI::SStringW&, const SOUI::SStringW&, UINT) { return IDOK; });
        session = center->GetLoginLogic();
        session->SetMsgSinkForTesting([this](const std::string& text) { sent.Add(text); });
        session->StartMsgThreads();
        live = std::make_unique<CLiveDlg>();
        ASSERT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
        live->SendMessage(WM_INITDIALOG);
        live->GetStatusWnd()->SetBlocking(false);
    }
    void Stop() {
        DestroyLiveWindow(live);
        live.reset();
        SOUI::SetMessageBoxScript(nullptr);
        if (center != nullptr)
            SControlCenter::Destroy();
        center = nullptr;
        delete app;
        app = nullptr;
        teacher = nullptr;
    }
    void TearDown() override { Stop(); }

    // The control-side bar of the teacher's (big) tile.
    KESTRIN::SVideoControlWnd* TeachersBar() {
        auto* grid = SOUI::sobj_cast<KESTRIN::SLiveVideoContainerWnd>(
            live->GetControlWnd()->FindChildByName(L"videoContainer"));
        if (grid == nullptr)
            return nullptr;
        for (KESTRIN::SVideoWrapWnd* tile : grid->GetTiles()) {
            KESTRIN::SVideoControlWnd* bar = tile->GetControlBar();
            if (bar != nullptr && bar->GetUser() == teacher)
                return bar;
        }
        return nullptr;
    }

    // A mouse click at the middle of a rectangle of the host, as the host
    // window gets it from the system.
    static void ClickAt(HWND host, const SOUI::CRect& rc) {
        LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        ::SendMessageW(host, WM_MOUSEMOVE, 0, point);
        ::SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(host, WM_LBUTTONUP, 0, point);
    }

    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    CLoginLogic* session = nullptr;
    CAgoraUser* teacher = nullptr;
    std::unique_ptr<CLiveDlg> live;
    Loglane::CCaptureSink log;
    CSent sent;
};

TEST_F(LiveWindowStudentViewTest,
       TheTeachersTileShowsTheStudentOnlyTheMicrophoneStateAndThePopOutWhileHeSharesAnApp) {
    Start(L"identity=0,");
    center->GetUILogic()->SetUserState(kTeacher, 2, false, true);
    KESTRIN::SVideoControlWnd* bar = TeachersBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_EQ(1, bar->GetVideoType());
    auto refresh = [&] {
        live->OnBinderEvent(3, 0, reinterpret_cast<void*>(static_cast<intptr_t>(kTeacher)));
    };

    const wchar_t* const teacherOnly[] = {
        L"btn_pen",           L"btn_share_open",     L"btn_share_close",
        L"btn_shareDsk_open", L"btn_shareDsk_close", L"btn_class_excitation",
        L"btn_enlarge",       L"btn_show",           L"btn_gifts_shop",
        L"btn_camera",        L"btn_micTeacher",     L"btn_shareDeskAll",
        L"btn_shareall",      L"btn_microphoneall",  L"btn_penall"};
    struct Shown {
        bool visible, enabled;
    };
    auto state = [&](const wchar_t* name) {
        SOUI::SWindow* button = bar->FindChildByName(name);
        return button == nullptr ? Shown{false, false}
                                 : Shown{button->IsVisible(TRUE) != FALSE, button->IsDisabled(TRUE) == FALSE};
    };
    for (bool sharingApp : {false, true}) {
        SCOPED_TRACE(sharingApp ? "the teacher shares an application" : "the teacher shares nothing");
        teacher->SetSharingApp(sharingApp ? 1 : 0);
        refresh();
        // The microphone is a state display; the pop-out only for a shared application.
        EXPECT_TRUE(state(L"btn_microphone").visible);
        EXPECT_FALSE(state(L"btn_microphone").enabled);
        EXPECT_EQ(sharingApp, state(L"btn_popupView").visible);
        if (sharingApp) {
            EXPECT_TRUE(state(L"btn_popupView").enabled);
        }
        for (const wchar_t* name : teacherOnly) {
            EXPECT_FALSE(state(name).visible) << SOUI::S_CW2A(name);
        }
    }

    // Clicks where the teacher's buttons stand send nothing to the class and
    // open nothing; a marker sent after them is the first text out.
    HWND host = live->GetControlWnd()->m_hWnd;
    for (const wchar_t* name : teacherOnly) {
        if (SOUI::SWindow* button = bar->FindChildByName(name))
            ClickAt(host, button->GetWindowRect());
    }
    session->SendUserState("after the clicks");
    std::vector<std::string> texts = sent.UpTo("after the clicks");
    ASSERT_EQ(1u, texts.size()) << texts.front();
    EXPECT_NE(std::string::npos, texts[0].find("after the clicks"));

    // The same road reaches a button the student may use.
    ASSERT_FALSE(teacher->IsInPopupWnd());
    ClickAt(host, bar->FindChildByName(L"btn_popupView")->GetWindowRect());
    EXPECT_TRUE(teacher->IsInPopupWnd());
}

// The title row stands where it stood after any number of layout passes, for
// either role; a shown exercise button has its width, and no title button
// lies under the teacher's top bar.
TEST_F(LiveWindowStudentViewTest, TheTitleRowKeepsItsPlaceAtEveryLayoutPassAndStaysClearOfTheTopBar) {
    for (const wchar_t* cmdLine : {L"identity=0,", L"identity=1,"}) {
        SCOPED_TRACE(SOUI::S_CW2A(cmdLine).c_str());
        Start(cmdLine);
        live->FindChildByName(L"btn_practice")->SetVisible(TRUE);
        const wchar_t* const row[] = {L"lessonName", L"btn_recording", L"btn_practice", L"btn_shareApp",
                                      L"btnSeprate", L"btn_logupload", L"btn_min",      L"btn_close"};
        // The live window, its control window and the top bar placed together,
        // as on a screen 1280 px wide.
        const int width = 1280, height = 720;
        auto pass = [&](int number) {
            live->SetWindowPosAll(HWND_NOTOPMOST, 0, 0, width, height - number % 2, SWP_SHOWWINDOW);
        };
        pass(1);
        pass(0);
        std::vector<SOUI::CRect> first;
        for (const wchar_t* name : row) {
            first.push_back(live->FindChildByName(name)->GetWindowRect());
        }
        EXPECT_EQ(width - 16, first.back().right);  // the row ends at the window's right edge
        EXPECT_FALSE(first[2].IsRectEmpty()) << "the exercise button";
        EXPECT_GT(first[0].Width(), 300) << "the lesson name takes the room left";
        for (int number = 1; number <= 200; ++number) {
            pass(number);
            for (size_t i = 0; i < first.size(); ++i) {
                ASSERT_EQ(first[i], live->FindChildByName(row[i])->GetWindowRect())
                    << SOUI::S_CW2A(row[i]) << " at pass " << number;
            }
        }
        EXPECT_FALSE(log.Contains("refer to each other"));
        ASSERT_EQ(std::wstring(cmdLine) == L"identity=1,", live->GetTopBar() != nullptr);
        if (CLiveTopDlg* top = live->GetTopBar()) {
            RECT bar{};
            ::GetWindowRect(top->m_hWnd, &bar);
            ASSERT_GT(bar.right - bar.left, 0);
            for (size_t i = 1; i < first.size(); ++i) {
                const SOUI::CRect& onScreen = first[i];  // the window stands at the screen's corner
                bool meets = onScreen.left < bar.right && bar.left < onScreen.right &&
                             onScreen.top < bar.bottom && bar.top < onScreen.bottom;
                EXPECT_FALSE(meets) << SOUI::S_CW2A(row[i]);
            }
        }
        Stop();
    }
}

}  // namespace
