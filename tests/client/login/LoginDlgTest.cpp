#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CAppPaths.h"
#include "CCaptureSink.h"
#include "CDataCenter.h"
#include "CLaunchParams.h"
#include "CLoginDlg.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "KesWideText.h"
#include "LoginFixture.h"
#include "SCheckBox.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SRichEdit.h"
#include "STabCtrl.h"
#include "SUiDriver.h"
#include "StringHelper.h"
#include "TestFiles.h"
#include "Waiters.h"

namespace logintest {
namespace {

std::wstring DlgW(const std::string& text) {
    return Utf8ToUnicode(text);
}

// The login window as the start-up loop makes it.
class CWindow {
public:
    CWindow() {
        dlg.Create(nullptr, 0, 0, 0, 0);
        dlg.SendMessage(WM_INITDIALOG, 0, 0);
    }
    ~CWindow() {
        if (dlg.IsWindow()) {
            dlg.DestroyWindow();
        }
        // The loop's quit message stays behind: take it off the queue.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) {
                DispatchMessageW(&msg);
            }
        }
    }
    std::wstring Text(const wchar_t* name) { return dlg.FindChildByName(name)->GetWindowText().c_str(); }
    bool Visible(const wchar_t* name) { return dlg.FindChildByName(name)->IsVisible(FALSE) != FALSE; }
    bool Checked() { return dlg.FindChildByName(L"chk_SavePwd")->IsChecked() != FALSE; }
    int Page() { return dlg.FindChildByName2<SOUI::STabCtrl>(L"loginCenter")->GetCurSel(); }
    // Enter in an edit box: the key reaches the host while the box has focus.
    void Enter(const wchar_t* edit) {
        dlg.FindChildByName(edit)->SetFocus();
        dlg.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    }
    // Pumps until the window has closed itself.
    bool WaitClosed() {
        return PumpUntil([&] { return !dlg.IsWindow(); });
    }

    CLoginDlg dlg;
};

class LoginDlgTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // The login window is the current window of these tests.
        SControlCenter::GetInstance()->GetUILogic()->SetCurrentWndForTesting(nullptr);
    }
    CLoginLogic* Logic() { return SControlCenter::GetInstance()->GetLoginLogic(); }
    CDataCenter* Data() { return SControlCenter::GetInstance()->GetDataCenter(); }
    // A login request has gone out in this process: windows then only fill
    // a saved password in.
    void SpendFirstAttempt() {
        LoginRequest request;
        request.account = L"13900000000";
        request.password = L"x";
        Logic()->SetLoginRequest(request);
        Logic()->StartLogin(nullptr, false);
        ASSERT_TRUE(PumpUntil([&] { return Logic()->GetLoginState() == 4; }));
    }
    CLoginRecord Saved(const kestest::LessonParticipant& who, bool withPassword, int role = 0) {
        CLoginRecord record;
        record.useraccount = DlgW(who.phone);
        record.pwd = withPassword ? DlgW(who.password) : L"";
        record.savepwd = withPassword ? 1 : 0;
        record.autologin = record.savepwd;
        record.loginidentity = role;
        return record;
    }
};

TEST_F(LoginDlgTest, PasswordLoginByEnterThenASecondWindowOnlyFillsIn) {
    const kestest::LessonParticipant& student = Who("student1");
    {
        CWindow window;
        EXPECT_EQ(window.Text(L"editAccount"), L"");
        EXPECT_EQ(window.dlg.FindChildByName2<SOUI::SRichEdit>(L"editAccount")->GetCueText(),
                  L"Account or phone number");
        EXPECT_EQ(window.dlg.FindChildByName2<SOUI::SRichEdit>(L"editPass")->GetEventMask(),
                  static_cast<DWORD>(ENM_CHANGE));
        EXPECT_EQ(window.Text(L"textClientName"), L"Student login");
        EXPECT_TRUE(window.Visible(L"lin_reset_pass"));
        EXPECT_FALSE(window.Visible(L"btn_switch_online"));
        // The password box shows no menu.
        EXPECT_FALSE(SOUI::SUiDriver::RightClick(&window.dlg, L"editPass"));
        EXPECT_TRUE(SOUI::SUiDriver::RightClick(&window.dlg, L"editAccount"));

        ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editAccount", DlgW(student.phone).c_str()));
        ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editPass", DlgW(student.password).c_str()));
        ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"chk_SavePwd"));
        EXPECT_EQ(window.dlg.GetAutoLogin(), 1);
        window.Enter(L"editAccount");
        EXPECT_EQ(window.Page(), 1);
        ASSERT_TRUE(window.WaitClosed());
        EXPECT_EQ(window.dlg.GetLoginResult(), 0);
    }
    std::unique_ptr<CLoginInfo> saved = SavedLogins();
    ASSERT_EQ(saved->GetCount(), 1);
    EXPECT_EQ(saved->GetAt(0)->pwd, DlgW(student.password));
    EXPECT_EQ(Logic()->GetAttemptCount(), 1);

    // After a log-out: the window fills in, masked, and waits for the user;
    // Enter in the password box logs in with the remembered password.
    CWindow second;
    EXPECT_EQ(second.Text(L"editAccount"), DlgW(student.phone));
    EXPECT_EQ(second.Text(L"editPass"), L"***********");
    EXPECT_TRUE(second.Checked());
    EXPECT_EQ(second.Page(), 0);
    EXPECT_EQ(second.dlg.GetRememberedPassword(), DlgW(student.password));
    second.Enter(L"editPass");
    ASSERT_TRUE(second.WaitClosed());
    EXPECT_EQ(second.dlg.GetLoginResult(), 0);
    EXPECT_EQ(Logic()->GetAttemptCount(), 2);
}

TEST_F(LoginDlgTest, SavedPasswordLogsInAtOnceAndATeacherRecordIsNotFilledIn) {
    const kestest::LessonParticipant& student = Who("student1");
    CLoginRecord teacher = Saved(Who("teacher"), true, 1);
    Logic()->ReplaceSavedLogin(&teacher);
    {
        CWindow window;
        EXPECT_EQ(window.Text(L"editAccount"), L"");
        EXPECT_EQ(window.Text(L"editPass"), L"");
        window.dlg.DestroyWindow();
    }
    CLoginRecord record = Saved(student, true);
    Logic()->ReplaceSavedLogin(&record);
    CWindow window;
    EXPECT_EQ(window.Page(), 1);
    ASSERT_TRUE(window.WaitClosed());
    EXPECT_EQ(window.dlg.GetLoginResult(), 0);
    EXPECT_EQ(UnicodeToUtf8(Data()->GetToken()), student.token);
}

TEST_F(LoginDlgTest, ErrorsShowBySignAndResetTheSavedLoginExcept101) {
    const kestest::LessonParticipant& student = Who("student1");
    struct Case {
        const char* name;
        intptr_t code;
        const wchar_t* area;
        bool kept;
    };
    SpendFirstAttempt();
    const Case cases[] = {
        {"no usable answer", 101, L"errorWnd1", true},
        {"server code", 1001, L"errorWnd1", false},
        {"time-out", -2, L"errorWnd2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoginRecord record = Saved(student, true);
        Logic()->ReplaceSavedLogin(&record);
        Logic()->SetLinkLogin(true);  // a new window without a link clears it
        CWindow window;
        window.dlg.SendMessage(1030, static_cast<WPARAM>(c.code), reinterpret_cast<LPARAM>(L"went wrong"));
        EXPECT_TRUE(window.Visible(c.area));
        EXPECT_EQ(window.Text(c.code > 0 ? L"errorMsg1" : L"errorMsg2"), L"went wrong");
        EXPECT_EQ(window.Page(), 0);
        std::unique_ptr<CLoginInfo> saved = SavedLogins();
        ASSERT_EQ(saved->GetCount(), 1);
        EXPECT_EQ(saved->GetAt(0)->useraccount, DlgW(student.phone));
        EXPECT_EQ(saved->GetAt(0)->pwd.empty(), !c.kept);
        EXPECT_FALSE(Logic()->IsLinkLogin());
    }

    // A wrong password through the service; an empty account clears every
    // saved login.
    CLoginRecord record = Saved(student, false);
    Logic()->ReplaceSavedLogin(&record);
    CWindow window;
    ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editPass", L"wrong"));
    ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"btn_login"));
    ASSERT_TRUE(PumpUntil([&] { return window.Visible(L"errorWnd1"); }));
    EXPECT_EQ(window.Text(L"errorMsg1"), L"wrong password");
    EXPECT_EQ(SavedLogins()->GetAt(0)->useraccount, DlgW(student.phone));

    SOUI::SRichEdit* account = window.dlg.FindChildByName2<SOUI::SRichEdit>(L"editAccount");
    account->SetWindowText(L"   ");
    ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"btn_login"));
    EXPECT_TRUE(window.Visible(L"errorWnd1"));
    EXPECT_EQ(window.Text(L"errorMsg1"), L"Enter your account.");
    EXPECT_EQ(SavedLogins()->GetCount(), 0);
}

TEST_F(LoginDlgTest, TypingDropsTheRememberedPasswordAndTheAccountChangeClearsTheForm) {
    const kestest::LessonParticipant& student = Who("student1");
    CLoginRecord record = Saved(student, true);
    Logic()->ReplaceSavedLogin(&record);
    SpendFirstAttempt();
    CWindow window;
    EXPECT_EQ(window.dlg.GetRememberedPassword(), DlgW(student.password));
    ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editPass", L"z"));
    EXPECT_TRUE(window.dlg.GetRememberedPassword().empty());

    ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editAccount", L"9"));
    EXPECT_EQ(window.Text(L"editPass"), L"");
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(window.dlg.GetAutoLogin(), 0);

    // No password: error 2, the form again.
    ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"btn_login"));
    ASSERT_TRUE(PumpUntil([&] { return window.Visible(L"errorWnd1"); }));
    EXPECT_EQ(window.Text(L"errorMsg1"), L"Enter your password.");
    EXPECT_EQ(window.Page(), 0);
}

TEST_F(LoginDlgTest, QuitCodeAsksAndOkLogsIn) {
    const kestest::LessonParticipant& student = Who("student1");
    struct Case {
        int quitCode;
        int answer;
        bool asked;
        bool loggedIn;
    };
    const Case cases[] = {{1, IDOK, true, true}, {2, IDCANCEL, true, false}, {3, IDOK, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quitCode);
        std::vector<std::wstring> asked;
        SOUI::SetMessageBoxScript(
            [&](HWND, const SOUI::SStringW& text, const SOUI::SStringW& caption, UINT type) {
                asked.push_back(std::wstring(text.c_str()) + L"|" + caption.c_str() + L"|" +
                                std::to_wstring(type));
                return c.answer;
            });
        CLoginRecord record = Saved(student, false);
        Logic()->ReplaceSavedLogin(&record);
        Logic()->SetQuitCode(c.quitCode);
        CWindow window;
        // The notice is posted: one pass over the queue handles it.
        PumpUntil([] { return true; });
        SOUI::SetMessageBoxScript(nullptr);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked[0], L"A lesson is still running. Log in again and leave it?|Tip|1");
        }
        // OK logs in: without a password the login stops at error 2.
        if (c.loggedIn) {
            ASSERT_TRUE(PumpUntil([&] { return window.Visible(L"errorWnd1"); }));
            EXPECT_EQ(window.Text(L"errorMsg1"), L"Enter your password.");
        } else {
            EXPECT_FALSE(window.Visible(L"errorWnd1"));
        }
    }
}

TEST_F(LoginDlgTest, LinkLoginStoresNoAccount) {
    const kestest::LessonParticipant& linked = Who("student2");
    CLaunchParams::GetInstance()->ParseCommandLineText(
        L"Kestrin.exe kestrinstudent://open?token=" + DlgW(linked.token) + L"&secret=" + DlgW(linked.secret) +
        L"&refreshToken=" + DlgW(linked.refreshToken) + L"&refreshSecret=" + DlgW(linked.refreshSecret) +
        L"&appSecret=" + DlgW(linked.appSecret));
    ASSERT_TRUE(CLaunchParams::GetInstance()->IsLinkPending());
    CWindow window;
    ASSERT_TRUE(window.WaitClosed());
    EXPECT_EQ(window.dlg.GetLoginResult(), 0);
    EXPECT_EQ(SavedLogins()->GetCount(), 0);
    EXPECT_EQ(UnicodeToUtf8(Data()->GetRefreshToken()), linked.refreshToken);
}

// A link whose login fails, refused or unanswered, leaves the saved login
// file byte for byte as it was: the account box of a link login is empty,
// and forgetting "its" login would wipe every record.
TEST_F(LoginDlgTest, AFailedLinkLoginLeavesTheSavedLoginsAsTheyWere) {
    const kestest::LessonParticipant& student = Who("student1");
    const kestest::LessonParticipant& linked = Who("student2");
    struct Case {
        const char* name;
        bool answered;
        const wchar_t* area;
    };
    const Case cases[] = {
        {"refused token", true, L"errorWnd1"},
        {"no answer in time", false, L"errorWnd2"},
    };
    CLoginRecord record = Saved(student, true);
    Logic()->ReplaceSavedLogin(&record);
    const std::string file = KesWin32::WideToUtf8(CAppPaths::GetInstance().GetLoginFile());
    const std::string before = kestest::ReadAll(file);
    ASSERT_FALSE(before.empty());
    CLaunchParams::GetInstance()->ParseCommandLineText(
        L"Kestrin.exe kestrinstudent://open?token=not-a-token&secret=" + DlgW(linked.secret) +
        L"&refreshToken=" + DlgW(linked.refreshToken) + L"&refreshSecret=" + DlgW(linked.refreshSecret) +
        L"&appSecret=" + DlgW(linked.appSecret));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.answered) {
            m_service->HoldClientAnswers("/api/user/tokenLogin");
            Logic()->SetDeadlineForTesting(100, nullptr);
        }
        CLaunchParams::GetInstance()->SetLinkPending(true);
        CWindow window;
        ASSERT_TRUE(PumpUntil([&] { return window.Visible(c.area); }));
        EXPECT_EQ(window.Page(), 0);
        EXPECT_TRUE(kestest::ReadAll(file) == before) << "login.dat was written";
        std::unique_ptr<CLoginInfo> saved = SavedLogins();
        ASSERT_EQ(saved->GetCount(), 1);
        EXPECT_EQ(saved->GetAt(0)->pwd, DlgW(student.password));
        EXPECT_EQ(saved->GetAt(0)->savepwd, 1);
        m_service->ReleaseClientAnswers();
        Logic()->SetDeadlineForTesting(30000, nullptr);
    }
    EXPECT_EQ(Logic()->GetAttemptCount(), 2);

    // The other order: a failure (code 1, which with the empty account box
    // would clear every saved login) reaches the window while the logic
    // still holds the link; then the refusal itself, after the logic has
    // let go of it.
    m_service->HoldClientAnswers("/api/user/tokenLogin");
    CLaunchParams::GetInstance()->SetLinkPending(true);
    {
        CWindow window;
        ASSERT_TRUE(Logic()->IsLinkLogin());
        window.dlg.SendMessage(1030, 1, reinterpret_cast<LPARAM>(L"refused"));
        EXPECT_TRUE(window.Visible(L"errorWnd1"));
        EXPECT_TRUE(kestest::ReadAll(file) == before) << "login.dat was written";
        m_log->Clear();
        m_service->ReleaseClientAnswers();
        ASSERT_TRUE(PumpUntil([&] { return m_log->Contains("CLoginDlg::ShowError(401)"); }));
        EXPECT_FALSE(Logic()->IsLinkLogin());
        EXPECT_TRUE(kestest::ReadAll(file) == before) << "login.dat was written";
    }
    CLaunchParams::GetInstance()->SetLinkPending(false);
}

// The answer lands just as the worker decides that the time is up: the
// login stands, the window closes logged in and keeps the saved password,
// and no time-out reaches it.
TEST_F(LoginDlgTest, AnAnswerAtTheDeadlineLeavesTheLoginSuccessfulAndItsRecordSaved) {
    const kestest::LessonParticipant& student = Who("student1");
    m_service->HoldClientAnswers("/api/user/login");
    kestest::Gate succeeded;
    std::atomic<bool> deadlinePassed{false};
    std::atomic<bool> answerHeld{false};
    Logic()->SetDeadlineForTesting(100, [&] {
        answerHeld = m_service->WaitHeldClientAnswers(1, 20000);
        m_service->ReleaseClientAnswers();
        succeeded.Wait(std::chrono::seconds(20));
        deadlinePassed = true;
    });
    CWindow window;
    ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editAccount", DlgW(student.phone).c_str()));
    ASSERT_TRUE(SOUI::SUiDriver::Type(&window.dlg, L"editPass", DlgW(student.password).c_str()));
    ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"chk_SavePwd"));
    ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"btn_login"));
    ASSERT_TRUE(PumpUntil([&] {
        if (window.dlg.GetLoginResult() == 0) {
            succeeded.Open();
        }
        return deadlinePassed.load();
    }));
    EXPECT_TRUE(answerHeld.load());
    // Whatever the worker still had to say is handled while it ends.
    Logic()->StopLoginWorker();
    EXPECT_EQ(Logic()->GetLoginState(), 3);
    EXPECT_FALSE(m_log->Contains("CLoginDlg::ShowError(-2)"));
    ASSERT_TRUE(window.WaitClosed());
    EXPECT_EQ(window.dlg.GetLoginResult(), 0);
    std::unique_ptr<CLoginInfo> saved = SavedLogins();
    ASSERT_EQ(saved->GetCount(), 1);
    EXPECT_EQ(saved->GetAt(0)->useraccount, DlgW(student.phone));
    EXPECT_EQ(saved->GetAt(0)->pwd, DlgW(student.password));
}

// The reset page's notices still queued when the window goes are freed by
// the queue (the leak check of the run sees any that is not).
TEST_F(LoginDlgTest, PageNoticesQueuedWhenTheWindowGoesAreFreed) {
    CWindow window;
    for (UINT message : {1064u, 1206u}) {
        auto* text = new std::wstring(L"{\"notice\":1}");
        ASSERT_TRUE(PostMessageW(window.dlg.m_hWnd, message, reinterpret_cast<WPARAM>(text), 0));
    }
    window.dlg.DestroyWindow();
    EXPECT_FALSE(m_log->Contains("page notice"));
}

TEST_F(LoginDlgTest, LinkWithoutATokenWaitsForTheUser) {
    CLoginRecord record = Saved(Who("student1"), true);
    Logic()->ReplaceSavedLogin(&record);
    CLaunchParams::GetInstance()->ParseCommandLineText(L"Kestrin.exe kestrinstudent://open?lessionId=10001");
    ASSERT_TRUE(CLaunchParams::GetInstance()->IsLinkPending());
    CWindow window;
    EXPECT_EQ(window.Text(L"editAccount"), L"");
    EXPECT_EQ(window.Page(), 0);
    EXPECT_EQ(Logic()->GetLoginState(), 4);
    EXPECT_EQ(Logic()->GetAttemptCount(), 0);
}

TEST_F(LoginDlgTest, ClosesOnlyOnceBothReadinessValuesCameInEitherOrder) {
    for (WPARAM first : {0, 1}) {
        SCOPED_TRACE(first);
        CWindow window;
        window.dlg.SendMessage(1093, first, 0);
        window.dlg.SendMessage(1093, first, 0);
        EXPECT_TRUE(window.dlg.IsWindow());
        window.dlg.SendMessage(1093, 1 - first, 0);
        EXPECT_FALSE(window.dlg.IsWindow());
    }
}

TEST_F(LoginDlgTest, ResetPageNeedsAnAccount) {
    CWindow window;
    ASSERT_TRUE(SOUI::SUiDriver::Click(&window.dlg, L"lin_reset_pass"));
    EXPECT_FALSE(m_log->Contains("opening the password-reset page"));
}

}  // namespace
}  // namespace logintest
