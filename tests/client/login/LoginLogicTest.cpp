#include <atomic>
#include <cctype>
#include <chrono>
#include <string>

#include "CDataCenter.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CWebRequest.h"
#include "KesClock.h"
#include "LoginFixture.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace logintest {
namespace {

std::wstring W(const std::string& text) {
    return Utf8ToUnicode(text);
}

// Counts the service's answers to one path of the main client.
int Answered(const std::vector<std::string>& lines, const std::string& path) {
    int count = 0;
    for (const std::string& line : lines) {
        count += line.rfind("client " + path + " ", 0) == 0 ? 1 : 0;
    }
    return count;
}

class LoginLogicTest : public LoginTest {
protected:
    void Configure(kestest::LessonServiceOptions& options) override {
        options.loginHold = [this](const std::string&) {
            if (m_holding.load()) {
                m_held.Add();
                m_release.Wait(std::chrono::seconds(30));
            }
        };
    }

    void TearDown() override {
        // A held answer never outlives the test.
        m_holding = false;
        m_release.Open();
        LoginTest::TearDown();
    }

    CLoginLogic* Logic() { return SControlCenter::GetInstance()->GetLoginLogic(); }
    CDataCenter* Data() { return SControlCenter::GetInstance()->GetDataCenter(); }

    // The window's part of a password login up to the request: the secret,
    // the signature, the pending login.
    void PreparePasswordLogin(const std::string& phone, const std::string& password, unsigned char savePwd) {
        Await(1027, [&] { Logic()->RequestUserSecret(); });
        CLogUpLoadLauncher::GetInstance()->MakeLoginSignature(phone, password);
        LoginRequest request;
        request.account = W(phone);
        request.password = W(password);
        request.autologin = savePwd;
        request.savepwd = savePwd;
        Logic()->SetLoginRequest(request);
    }

    std::atomic<bool> m_holding{false};
    kestest::Counter m_held;
    kestest::Gate m_release;
};

TEST_F(LoginLogicTest, PasswordLoginKeepsTheAccountAsAsked) {
    const kestest::LessonParticipant& student = Who("student1");
    CLoginRecord other;
    other.useraccount = L"someone-else";
    Logic()->ReplaceSavedLogin(&other);

    for (unsigned char savePwd : {0, 1}) {
        SCOPED_TRACE(savePwd);
        PreparePasswordLogin(student.phone, student.password, savePwd);
        int attempts = Logic()->GetAttemptCount();
        Await(1028, [&] { Logic()->StartLogin(nullptr, false); });
        EXPECT_EQ(Logic()->GetAttemptCount(), attempts + 1);
        EXPECT_EQ(Logic()->GetLoginState(), 3);
        EXPECT_EQ(UnicodeToUtf8(Data()->GetToken()), student.token);
        CLoginRecord current = Data()->GetCurrentAccount();
        EXPECT_EQ(current.useraccount, W(student.phone));
        EXPECT_EQ(current.savepwd, savePwd);
        // The pending login is spent.
        EXPECT_TRUE(Logic()->GetLoginRequest().account.empty());

        std::unique_ptr<CLoginInfo> saved = SavedLogins();
        ASSERT_EQ(saved->GetCount(), 1);
        EXPECT_EQ(saved->GetAt(0)->useraccount, W(student.phone));
        EXPECT_EQ(saved->GetAt(0)->pwd, savePwd ? W(student.password) : std::wstring());
        EXPECT_EQ(saved->GetAt(0)->loginidentity, 0);
        if (!savePwd) {
            EXPECT_TRUE(saved->GetAt(0)->logintoken.empty());
        }
    }

    // The version check and the window's own readiness: 1093 with 0 and 1.
    EXPECT_EQ(Await(1093, [&] { Logic()->CheckVersion(); }).wParam, 0u);
    EXPECT_FALSE(Logic()->HasUpdate());
    EXPECT_EQ(Await(1093, [&] { Logic()->NotifyLoginWndReady(); }).wParam, 1u);
    EXPECT_EQ(Answered(ServiceLines(), "/AG/versionUpdate"), 1);
}

TEST_F(LoginLogicTest, HeldAnswerTimesOutAndALaterAttemptSucceeds) {
    const kestest::LessonParticipant& student = Who("student1");
    PreparePasswordLogin(student.phone, student.password, 0);
    m_holding = true;
    KesClock::SetScaleForTesting(1000);
    SeenMessage failed = Await(1030, [&] { Logic()->StartLogin(nullptr, false); });
    EXPECT_EQ(static_cast<intptr_t>(failed.wParam), -2);
    EXPECT_EQ(failed.text, L"The login took too long. Check the network and try again.");
    EXPECT_EQ(Logic()->GetLoginState(), 2);
    KesClock::SetScaleForTesting(1);

    // The late answer, once let go, changes nothing.
    m_holding = false;
    m_release.Open();
    ASSERT_TRUE(WaitForAnswers(2));
    PumpUntil([] { return true; });
    EXPECT_EQ(m_window->Count(1028), 0);
    EXPECT_EQ(Logic()->GetLoginState(), 2);

    // The held request has left the pool: a new attempt goes out and works.
    Await(1028, [&] { Logic()->StartLogin(nullptr, false); });
    EXPECT_EQ(Answered(ServiceLines(), "/api/user/login"), 2);
}

TEST_F(LoginLogicTest, SecondClickIsDroppedAndShutDownDoesNotWaitForTheAnswer) {
    const kestest::LessonParticipant& student = Who("student1");
    PreparePasswordLogin(student.phone, student.password, 0);
    m_holding = true;
    Logic()->StartLogin(nullptr, false);
    ASSERT_TRUE(m_held.WaitFor(1));
    Logic()->StartLogin(nullptr, false);
    ASSERT_TRUE(PumpUntil([&] { return Logic()->GetAttemptCount() == 2; }));

    auto before = std::chrono::steady_clock::now();
    Logic()->StopLoginWorker();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(m_window->Count(1030), 0);

    m_holding = false;
    m_release.Open();
    ASSERT_TRUE(WaitForAnswers(2));
    // One request reached the service: the pool dropped the second, whose
    // answer buffer went with it.
    EXPECT_EQ(Answered(ServiceLines(), "/api/user/login"), 1);
    EXPECT_EQ(SControlCenter::GetInstance()->GetWebRequest()->GetPendingAnswersForTesting(), 0u);
}

TEST_F(LoginLogicTest, FailuresReportTheServersCodeAndForgetLoginKeepsOnlyTheAccount) {
    const kestest::LessonParticipant& student = Who("student1");
    struct Case {
        const char* name;
        std::string account;
        std::string password;
        intptr_t code;
    };
    const Case cases[] = {
        {"wrong password", student.phone, "not-the-password", 1001},
        {"unknown account", "13900000000", "x", 401},
        {"10 000-character account", std::string(10000, '7'), "x", 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparePasswordLogin(c.account, c.password, 1);
        SeenMessage failed = Await(1030, [&] { Logic()->StartLogin(nullptr, false); });
        EXPECT_EQ(static_cast<intptr_t>(failed.wParam), c.code);
        EXPECT_FALSE(failed.text.empty());
        EXPECT_EQ(Logic()->GetLoginState(), 4);
    }

    CLoginRecord saved;
    saved.useraccount = L"student-a";
    saved.pwd = L"kept-secret";
    saved.logintoken = L"kept-token";
    saved.autologin = 1;
    saved.savepwd = 1;
    saved.uid = 42;
    Logic()->ReplaceSavedLogin(&saved);
    Logic()->ForgetLogin(L"student-a");
    std::unique_ptr<CLoginInfo> info = SavedLogins();
    ASSERT_EQ(info->GetCount(), 1);
    EXPECT_EQ(info->GetAt(0)->useraccount, L"student-a");
    EXPECT_EQ(info->GetAt(0)->uid, 42);
    EXPECT_TRUE(info->GetAt(0)->pwd.empty());
    EXPECT_TRUE(info->GetAt(0)->logintoken.empty());
    EXPECT_EQ(info->GetAt(0)->autologin, 0);
    EXPECT_EQ(info->GetAt(0)->savepwd, 0);

    Logic()->ForgetLogin(L"student-b");
    info = SavedLogins();
    ASSERT_EQ(info->GetCount(), 1);
    EXPECT_EQ(info->GetAt(0)->useraccount, L"student-b");

    // No account: every saved login goes, in the file too.
    Logic()->ForgetLogin(L"");
    EXPECT_EQ(Logic()->GetLoginInfo()->GetCount(), 0);
    EXPECT_EQ(SavedLogins()->GetCount(), 0);
}

TEST_F(LoginLogicTest, TeacherLoginsSendTheDigestOrTheToken) {
    // The digest is of the ANSI code page's bytes; what it lacks is "?".
    struct Digest {
        std::wstring password;
        std::string bytes;
    };
    const Digest digests[] = {
        {L"abc", "abc"},
        {L"\u4e2d\u6587", "\xd6\xd0\xce\xc4"},
        {L"pa\u0e01ss", "pa?ss"},
    };
    for (const Digest& d : digests) {
        std::string expected = GetStringMD5(d.bytes);
        for (char& c : expected) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(CLoginLogic::TeacherPasswordDigest(d.password), expected);
    }

    const kestest::LessonParticipant& teacher = Who("teacher");
    LoginRequest request;
    request.account = W(teacher.phone);
    request.password = W(teacher.password);
    request.role = 1;
    Logic()->SetRole(1);
    Logic()->SetLoginRequest(request);
    Await(1028, [&] { Logic()->StartLogin(nullptr, false); });
    EXPECT_EQ(Logic()->GetRole(), 1);
    EXPECT_EQ(Data()->GetUserName(), W(teacher.name));
    std::unique_ptr<CLoginInfo> saved = SavedLogins();
    ASSERT_EQ(saved->GetCount(), 1);
    EXPECT_EQ(saved->GetAt(0)->loginidentity, 1);

    request = LoginRequest();
    request.role = 1;
    request.token = W(teacher.token);
    Logic()->SetRole(2);
    Logic()->SetLoginRequest(request);
    Await(1028, [&] { Logic()->StartLogin(nullptr, true); });
    EXPECT_EQ(Logic()->GetRole(), 1);
    EXPECT_EQ(Answered(ServiceLines(), "/api/teacher/t/v1.0/validateLogin"), 1);
}

TEST_F(LoginLogicTest, LinkLoginStoresNoAccountAndAFailedOneLeavesTheLinkBehind) {
    const kestest::LessonParticipant& linked = Who("student2");
    auto linkLogin = [&](const std::string& token) {
        Data()->SetToken(W(token));
        Data()->SetSecret(W(linked.secret));
        LoginRequest request;
        request.autologin = 1;
        request.token = W(token);
        Logic()->SetLoginRequest(request);
        Logic()->SetLinkLogin(true);
    };
    linkLogin(linked.token);
    Await(1028, [&] { Logic()->StartLogin(nullptr, true); });
    EXPECT_EQ(SavedLogins()->GetCount(), 0);
    EXPECT_TRUE(Logic()->IsLinkLogin());

    linkLogin("not-a-token");
    EXPECT_EQ(Await(1030, [&] { Logic()->StartLogin(nullptr, true); }).wParam, 401u);
    EXPECT_FALSE(Logic()->IsLinkLogin());

    // The next login is the user's own password login.
    const kestest::LessonParticipant& student = Who("student1");
    PreparePasswordLogin(student.phone, student.password, 0);
    Await(1028, [&] { Logic()->StartLogin(nullptr, false); });
    ASSERT_EQ(SavedLogins()->GetCount(), 1);
    EXPECT_EQ(SavedLogins()->GetAt(0)->useraccount, W(student.phone));
    EXPECT_EQ(Answered(ServiceLines(), "/api/user/tokenLogin"), 2);
    EXPECT_EQ(Answered(ServiceLines(), "/api/user/login"), 1);
}

}  // namespace
}  // namespace logintest
