// Log upload: the uploader's command line, the login signature, and the
// dialog driven by a stand-in uploader program through its progress and
// failure messages.
#include <windows.h>

#include "CLogUpLoadDlg.h"
#include "CLogUpLoadLauncher.h"
#include "CChildProcess.h"
#include "CObserverWindow.h"
#include "PrivateBus.h"
#include "StartedProcesses.h"
#include "TestFiles.h"
#include "SGifPlayer.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <string>
#include <thread>

using namespace SOUI;

namespace {

// Binding the result to a namespace-scope reference makes the call run during static
// initialization, ahead of the tests, so the bus is chosen before the fixture creates its first
// window.
const std::string& g_busOfLogUploadTest = kestest::UsePrivateBus();

// Takes calendar values and stores them in the offsets std::tm wants: At(2026, 1, 2, 3, 4, 5)
// gives tm_year 126 and tm_mon 0, while the day and the time stay as they are.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The launcher is a singleton, so names set by one test or table row are still there for the next.
// Setting the three together, empty ones included, keeps an earlier value out of the name.
void SetNames(const std::wstring& prefix, const std::wstring& key, const std::wstring& user) {
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    launcher->SetLogPrefix(prefix);
    launcher->SetUserKey(key);
    launcher->SetUserName(user);
}

TEST(LogUpLoadLauncherTest, LogNamesPutTheirPartsInOrderAndKeepOnlySafeCharacters) {
    // Empty parts vanish together with their underscore. A passed name takes the key's place and
    // the key moves behind the user: "pre", "KEY", "Ann" and "TKEY" give pre_TKEY_Ann_KEY. The
    // pipe must not survive because the uploader's command line marks its fields with "LogName|"
    // and "LogParam|"; a user called "a/b|LogParam|x" would otherwise bring in a second field.
    // Non-ASCII letters are kept.
    const struct {
        std::wstring prefix, key, user, name, expected;
    } cases[] = {
        {L"", L"KEY", L"", L"", L"KEY_2026_01_02_03_04_05"},
        {L"pre", L"KEY", L"Ann", L"", L"pre_KEY_Ann_2026_01_02_03_04_05"},
        {L"pre", L"KEY", L"Ann", L"TKEY", L"pre_TKEY_Ann_KEY_2026_01_02_03_04_05"},
        {L"", L"KEY", L"", L"TKEY", L"TKEY_KEY_2026_01_02_03_04_05"},
        {L"", L"KEY", L"a/b|LogParam|x", L"", L"KEY_a_b_LogParam_x_2026_01_02_03_04_05"},
        {L"..", L"..\\k", L"\u5f20\u4e09", L"", L"___k_\u5f20\u4e09_2026_01_02_03_04_05"},
    };
    for (const auto& c : cases) {
        SetNames(c.prefix, c.key, c.user);
        EXPECT_EQ(c.expected,
                  CLogUpLoadLauncher::GetInstance()->MakeLogName(c.name, At(2026, 1, 2, 3, 4, 5)));
    }
}

TEST(LogUpLoadLauncherTest, LoginSignatureChainsLowerCaseDigests) {
    // The comparison is with a fixed string of 32 lower-case hex digits, so a digest in upper case
    // fails too. Reading the secret back shows that making the signature leaves it as it was set.
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    launcher->SetUserSecret(L"s3cret");
    launcher->MakeLoginSignature("13800000000", "pass");
    EXPECT_EQ("d965f3bc472566caba4d0fadbd6499fb", launcher->GetLoginSignature());
    EXPECT_EQ(L"s3cret", launcher->GetUserSecret());
}

// The UI application over the program's own resources.
class LogUploadDialogTest : public ::testing::Test {
protected:
    // The process id in the title gives test processes running side by side differently named
    // observer windows.
    LogUploadDialogTest() : m_observer(L"KES_LIVE_WND_" + std::to_wstring(GetCurrentProcessId())) {}

    // A failed assertion here skips the test body, but TearDown still runs. The launcher's
    // settings are written again for every test because the singleton keeps what the previous one
    // changed, such as the notify mode.
    void SetUp() override {
        m_app = new SApplication(nullptr, nullptr, L"SOUIHOST");
        // The dialog's running picture is the program's gif player, as in the program.
        m_app->RegisterWindowClass<SGifPlayer>();
        IResProvider* res = nullptr;
        ASSERT_TRUE(CreateResProvider(RES_FILE, reinterpret_cast<IObjRef**>(&res)));
        SStringW dir = S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        m_app->GetResProviderMgr()->AddResProvider(res);
        // Gives back the reference from CreateResProvider; the application's manager goes on using
        // the provider.
        res->Release();
        // The blank in the user name is deliberate: it shows whether a log name with a blank
        // reaches the uploader complete.
        SetNames(L"pre", L"KEY1", L"Ann Lee");
        CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
        launcher->SetLogParam(L"oss{1}");
        launcher->SetNotifyMode(1);
        launcher->SetNotifyWnd(m_observer.Window());
    }

    void TearDown() override {
        // The script is a lambda over locals of the test body, which are gone by now, so it must
        // not stay installed.
        SetMessageBoxScript(nullptr);
        KesWin32::SetFileNameForTesting(L"LogCarrier.exe", L"");
        kestest::EndStartedProcesses();
        delete m_app;
    }

    // Runs fn on the UI thread after everything already queued there, and
    // waits for it (bounded).
    bool OnUi(const std::function<void()>& fn) {
        // The promise is shared because the wait below can give up while the function is still
        // queued; a promise on this stack would then be written after its end. What fn itself
        // refers to must be kept alive by the caller.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        if (!m_center.RunOnUIAsync([fn, done] {
                fn();
                done->set_value();
            })) {
            // Nothing was queued, so the promise would never be fulfilled and waiting would use up
            // the whole bound.
            return false;
        }
        return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }

    // Sends the stand-in uploader one command; its answer.
    LRESULT Carrier(ULONG_PTR code, const std::string& text = "") {
        HWND carrier = FindWindowW(nullptr, L"LogCarrier");
        if (carrier == nullptr) {
            // A missing window gives -1, which the callers' comparison with 1 tells apart from an
            // accepted command.
            return -1;
        }
        // The size leaves out the terminating zero, so "512 2048" travels as 8 bytes; an empty
        // text goes as a null pointer with size 0.
        COPYDATASTRUCT copy{code, static_cast<DWORD>(text.size()),
                            text.empty() ? nullptr : const_cast<char*>(text.data())};
        // SendMessageW returns after the receiver has handled the message, so the text needs to
        // live no longer than this call. WM_COPYDATA carries the sender's window in wParam.
        return SendMessageW(carrier, WM_COPYDATA, reinterpret_cast<WPARAM>(m_observer.Window()),
                            reinterpret_cast<LPARAM>(&copy));
    }

    // Runs the dialog modally while `script` drives it from another thread;
    // the dialog is ended in any case when the script returns.
    INT_PTR RunDialog(CLogUpLoadDlg& dlg, const std::function<void()>& script) {
        // DoModal occupies the UI thread until the dialog closes, so the script needs a thread of
        // its own. A failed ASSERT in the script returns from the script alone, and the closing
        // step after it still runs.
        std::thread driver([&] {
            script();
            m_center.RunOnUIAsync([&dlg] {
                if (dlg.IsModalRunning()) {
                    // The value -5 differs from the 0 the tests expect of a normal close, so a
                    // dialog the script left open shows up in the result.
                    dlg.EndDialog(-5);
                }
            });
        });
        INT_PTR result = dlg.DoModal(nullptr);
        // The script works on the caller's locals by reference, so it must have finished before
        // this returns.
        driver.join();
        return result;
    }

    static bool Shown(CLogUpLoadDlg& dlg, const wchar_t* name) {
        return dlg.FindChildByName(name)->IsVisible();
    }

    SApplication* m_app = nullptr;
    SNotifyCenter m_center;
    kestest::CObserverWindow m_observer;
};

TEST_F(LogUploadDialogTest, UploaderProgressDrivesTheBarUntilTheUploadEnds) {
    CLogUpLoadDlg dlg;
    int asked = 0;
    // Answering OK lets the dialog close even if it asks when it should not; the counter then
    // reports the mistake instead of the test hanging.
    SetMessageBoxScript([&](HWND, const SStringW&, const SStringW&, UINT) { return ++asked, IDOK; });
    INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(OnUi([&] {
            EXPECT_TRUE(Shown(dlg, L"LogUpLoadFirst"));
            EXPECT_FALSE(Shown(dlg, L"LogUpLoadSecound"));
            EXPECT_FALSE(Shown(dlg, L"LogUpLoadThird"));
            EXPECT_EQ(CLogUpLoadDlg::STATE_IDLE, dlg.GetState());
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoadFirstBtnOk"));
        }));
        auto started = m_observer.WaitFor(100);
        ASSERT_TRUE(started);
        std::string args = started->Text();
        for (char& c : args) {
            c = c == '\n' ? ' ' : c;  // split at blanks by the Windows rules; joined back here
        }
        // The five groups of two digits are month, day, hour, minute and second. LogParam follows
        // the time directly, without a blank.
        EXPECT_TRUE(std::regex_match(
            args, std::regex("LogName\\|pre_KEY1_Ann Lee_20[0-9]{2}(_[0-9]{2}){5}LogParam\\|oss\\{1\\}")))
            << args;
        EXPECT_TRUE(m_observer.WaitForPost(WM_LOGUPLOAD_STARTED));

        ASSERT_EQ(1, Carrier(1, "512 2048"));
        ASSERT_TRUE(OnUi([&] {
            EXPECT_EQ(CLogUpLoadDlg::STATE_UPLOADING, dlg.GetState());
            EXPECT_FALSE(Shown(dlg, L"LogUpLoadFirst"));
            EXPECT_TRUE(Shown(dlg, L"LogUpLoadSecound"));
            // 512 of 2048 is a quarter, and the bar, the percentage and the "50 / 200" text must
            // agree on it.
            EXPECT_EQ(25, dlg.FindChildByName2<SProgress>(L"uploadprogress")->GetValue());
            EXPECT_EQ(L"25%", dlg.FindChildByName(L"LogUpLoadPercent")->GetWindowText());
            EXPECT_EQ(L"50 / 200", dlg.FindChildByName(L"LogUpLoadCountPercent")->GetWindowText());
            // The running picture ends where the bar's filled part ends.
            CRect bar = dlg.FindChildByName(L"uploadprogress")->GetWindowRect();
            CRect image = dlg.FindChildByName(L"gifRunning")->GetWindowRect();
            // The division comes first and drops the remainder: a bar 350 wide gives 3 * 25 = 75,
            // not 87.
            EXPECT_EQ(bar.left + (bar.Width() / 100) * 25, image.right);
        }));
        ASSERT_EQ(1, Carrier(1, "2048 2048"));
        ASSERT_TRUE(OnUi([&] {
            EXPECT_EQ(CLogUpLoadDlg::STATE_ENDED, dlg.GetState());
            EXPECT_FALSE(Shown(dlg, L"LogUpLoadSecound"));
            EXPECT_TRUE(Shown(dlg, L"LogUpLoadThird"));
            EXPECT_NE(L"skin_upload_fail", dlg.FindChildByName(L"UpLoadSucImg")->GetAttribute(L"skin"));
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoad_btn_close"));  // ended: closes without asking
        }));
        Carrier(3);
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, asked);
}

TEST_F(LogUploadDialogTest, FailureShowsTheFailedResultAndClosingWhileUploadingAsks) {
    CLogUpLoadDlg dlg;
    SStringW askedText, askedCaption;
    SetMessageBoxScript([&](HWND owner, const SStringW& text, const SStringW& caption, UINT type) {
        EXPECT_EQ(nullptr, owner);
        // The mask removes the icon and default-button bits, leaving the set of buttons to
        // compare.
        EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL), type & MB_TYPEMASK);
        askedText = text;
        askedCaption = caption;
        return IDCANCEL;
    });
    INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(OnUi([&] { EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoadFirstBtnOk")); }));
        ASSERT_TRUE(m_observer.WaitFor(100));
        ASSERT_TRUE(OnUi([&] {
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoad_btn_close"));  // answered Cancel: stays
            EXPECT_TRUE(dlg.IsModalRunning());
        }));
        // The script wrote these strings on the UI thread; reading them here is in order because
        // OnUi has already waited for the click to finish.
        EXPECT_EQ(L"正在上传日志, 确定要关闭窗口吗?", askedText);
        EXPECT_EQ(L"日志上传", askedCaption);
        ASSERT_EQ(1, Carrier(2));
        ASSERT_TRUE(OnUi([&] {
            EXPECT_EQ(CLogUpLoadDlg::STATE_ENDED, dlg.GetState());
            EXPECT_TRUE(Shown(dlg, L"LogUpLoadThird"));
            EXPECT_EQ(L"skin_upload_fail", dlg.FindChildByName(L"UpLoadSucImg")->GetAttribute(L"skin"));
            EXPECT_EQ(L"上传失败", dlg.FindChildByName(L"LogUpLoadText")->GetWindowText());
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpThirdBtn"));
        }));
        Carrier(3);
    });
    EXPECT_EQ(0, result);
}

TEST_F(LogUploadDialogTest, WithoutAnUploaderTheDialogWaitsAndAZeroTotalEndsIt) {
    // With no program under this name the start cannot succeed, yet the dialog must still move to
    // its uploading page.
    KesWin32::SetFileNameForTesting(L"LogCarrier.exe", L"LogCarrier-not-there");
    CLogUpLoadLauncher::GetInstance()->SetNotifyMode(0);  // a student's client: no notice
    CLogUpLoadDlg dlg;
    INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(OnUi([&] {
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoadFirstBtnOk"));
            EXPECT_TRUE(Shown(dlg, L"LogUpLoadSecound"));
            EXPECT_EQ(CLogUpLoadDlg::STATE_UPLOADING, dlg.GetState());
            ::PostMessageW(dlg.m_hWnd, WM_LOGUPLOAD_PROGRESS, 0, 0);
        }));
        // This check is queued behind the progress message posted above, so the dialog has handled
        // that message first.
        ASSERT_TRUE(OnUi([&] {
            EXPECT_EQ(CLogUpLoadDlg::STATE_ENDED, dlg.GetState());
            EXPECT_TRUE(Shown(dlg, L"LogUpLoadThird"));
            // A total of 0 allows no percentage, so the bar stays at 0 while the dialog goes to
            // its end page.
            EXPECT_EQ(0, dlg.FindChildByName2<SProgress>(L"uploadprogress")->GetValue());
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoad_btn_close"));
        }));
    });
    EXPECT_EQ(0, result);
    // Nothing is expected to arrive, so a wait of 50 ms keeps the test short.
    EXPECT_FALSE(m_observer.WaitFor(100, 50));
    EXPECT_FALSE(m_observer.WaitForPost(WM_LOGUPLOAD_STARTED, 50));
}

TEST_F(LogUploadDialogTest, CancelOnTheFirstPageClosesWithoutStarting) {
    CLogUpLoadDlg dlg;
    INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(OnUi([&] { EXPECT_TRUE(SUiDriver::Click(&dlg, L"LogUpLoadFirstBtnCancel")); }));
    });
    EXPECT_EQ(0, result);
    // The state is read after the dialog has closed; still idle, it shows that cancelling never
    // began an upload.
    EXPECT_EQ(CLogUpLoadDlg::STATE_IDLE, dlg.GetState());
    EXPECT_FALSE(m_observer.WaitFor(100, 50));
}

}  // namespace
