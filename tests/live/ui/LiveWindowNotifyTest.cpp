// The live window's page notices, camera switch, recorder reports and watch,
// application sharing and log-upload messages, over the live client's UI
// application and the real res folder: the stand-in recorder and another
// process's window are real processes, reward requests reach a loopback
// server, and the session's sent texts come back through its sender thread.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include <cJSON.h>

#include "SCefPluginWrap.h"

#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CCaptureSelectDlg.h"
#include "CCaptureSink.h"
#include "CChildProcess.h"
#include "CConfigIni.h"
#include "CEasyTips.h"
#include "CExcitationDataManager.h"
#include "CLiveDlg.h"
#include "LiveUiApp.h"
#include "CLiveLoadingDlg.h"
#include "CLogUpLoadDlg.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CLoopbackHttpServer.h"
#include "CObsStateTip.h"
#include "CPluginTabPage.h"
#include "CRecordHelper.h"
#include "CTempFolder.h"
#include "CUILogic.h"
#include "CWindowEnumerator.h"
#include "CSouiRealWndHandler.h"
#include "CefProcess.h"
#include "CefTestLoop.h"
#include "CefWndEvents.h"
#include "SPluginPageContainer.h"
#include "SRealWnd.h"
#include "EnvConfig.h"
#include "KesClock.h"
#include "PrivateBus.h"
#include "RegisterLiveUiClasses.h"
#include "SControlCenter.h"
#include "SListView.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"
#include "TestFiles.h"
#include "Waiters.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const std::string& g_busOfLiveWindowNotifyTest = kestest::UsePrivateBus();

// What the session sent, as its sender thread hands the texts out.
class CSentTexts {
public:
    void Add(const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_texts.push_back(text);
        }
        m_cond.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, std::chrono::seconds(15), [&] { return m_texts.size() >= count; });
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::vector<std::string> m_texts;
};

// A member of a sent classroom message: opType1, or a member of opParam1.
std::string Field(const std::string& message, const char* name) {
    cJSON* root = cJSON_Parse(message.c_str());
    std::string value;
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
    if (item == nullptr) {
        item = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root, "opParam1"), name);
    }
    if (cJSON_IsString(item)) {
        value = item->valuestring;
    } else if (cJSON_IsNumber(item)) {
        value = std::to_string(static_cast<long long>(item->valuedouble));
    }
    cJSON_Delete(root);
    return value;
}

// A page of the live window that records the scripts run in it.
class CScriptPage : public KESTRIN::CPluginTabPage {
public:
    explicit CScriptPage(HWND window) : m_window(window) {}
    int GetPageType() override { return 0; }
    HWND GetHwnd() override { return m_window; }
    void SendCommand(const wchar_t* text) override { scripts.push_back(text); }
    std::vector<std::wstring> scripts;

private:
    HWND m_window;
};

// Runs work on the test's thread from inside whatever loop runs it then (a
// modal dialog's), in the order it was queued.
class CUiQueue {
public:
    CUiQueue() {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = &CUiQueue::Proc;
        cls.lpszClassName = L"KesNotifyTestQueue";
        RegisterClassExW(&cls);
        m_window =
            CreateWindowExW(0, L"KesNotifyTestQueue", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~CUiQueue() { DestroyWindow(m_window); }
    void Post(std::function<void()> work) {
        PostMessageW(m_window, WM_APP + 7, 0,
                     reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP + 7) {
            std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
            (*work)();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
};

class LiveWindowNotifyTest : public ::testing::Test {
protected:
    void Start(const wchar_t* cmdLine) {
        // Reward requests go to a loopback service.
        http.Raw().Get("/services/api/account/medal/info/id",
                       [this](const httplib::Request& req, httplib::Response& res) {
                           {
                               std::lock_guard<std::mutex> guard(medalLock);
                               medalRequests.push_back(req.get_param_value("accountMedalId"));
                           }
                           medalCount.Add();
                           res.set_content("{\"code\":1}", "application/json");
                       });
        // Pages whose script calls the client as soon as they load.
        http.Raw().Get(R"(/page/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            std::string name = req.matches[1];
            res.set_content(
                "<html><body><script>JsCallNativeFun('" + name + " says hi');</script></body></html>",
                "text/html");
        });
        // The window asks for a token refresh at once: refused here, and the
        // failure taken back once shown (Start), so that each test begins in
        // a lesson with no close reason.
        http.Raw().Post("/api/user/encry",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        http.Start();
        setenv("KES_ApiScheme", "http", 1);
        setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(http.Port())).c_str(), 1);
        CAppSettings::ResetForTesting();
        InitEnvConfig(false);

        app = NewLiveUiApp();
        ASSERT_NE(nullptr, app);
        center = SControlCenter::Create(cmdLine);
        ASSERT_NE(nullptr, center);
        CExcitationDataManager::Create();
        data = center->GetDataCenter();
        data->SetUid(kOwn);
        data->SetTeacherUid(kTeacher);
        auto* own = new CAgoraUser(kOwn, L"Own User",
                                   std::wstring(cmdLine).find(L"identity=1") != std::wstring::npos);
        data->AddUser(own);
        own->Release();
        SOUI::SetMessageBoxScript([this](HWND, const SOUI::SStringW& text, const SOUI::SStringW&, UINT) {
            asked.push_back(text.c_str());
            return answer;
        });
        CLoginLogic* session = center->GetLoginLogic();
        session->SetMsgSinkForTesting([this](const std::string& text) { sent.Add(text); });
        session->StartMsgThreads();
        live = std::make_unique<CLiveDlg>();
        ASSERT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
        live->SendMessage(WM_INITDIALOG);
        ASSERT_TRUE(PumpUntil([&] { return log.Contains("CLiveDlg::onClassInfoError["); }));
        center->SetExitCode(0);
        live->GetStatusWnd()->SetBlocking(false);
    }
    void TearDown() override {
        // A recorder a test started ends whatever its assertions said: left
        // running it would hold the test until ctest's limit.
        if (recorderStarted && center != nullptr)
            center->GetRecordHelper()->CallObsExit();
        unsetenv("KES_FIXTURE_OBSERVER");
        unsetenv("KES_FAKE_RECORDER_STARTS_AT_ONCE");
        DestroyLiveWindow(live);
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        CExcitationDataManager::DestroyForTesting();
        CWindowEnumerator::GetInstance()->SetTargetWindow(nullptr);
        delete app;
        KesClock::SetScaleForTesting(1);
        KesWin32::SetFileNameForTesting(L"obs32.exe", L"");
        KesWin32::SetFileNameForTesting(L"obs32-elsewhere.exe", L"");
        if (!recorderCopy.empty())
            std::filesystem::remove(recorderCopy);
    }

    // The recorder of this test only: its program file has a name of its
    // own, and recorders that other tests run ("obs32") are not taken for it.
    void UseOwnRecorder() {
        std::string name = "obs32-notify-" + std::to_string(getpid());
        KesWin32::SetFileNameForTesting(L"obs32.exe", std::wstring(name.begin(), name.end()));
        KesWin32::SetFileNameForTesting(L"obs32-elsewhere.exe", L"obs32");
        std::filesystem::path folder =
            std::filesystem::path(KesWin32::GetProgramPath()).parent_path() / "Record/bin/32bit";
        std::filesystem::create_directories(folder);
        recorderCopy = folder / name;
        std::filesystem::copy_file(
            std::string(KES_BINARY_DIR) + "/tests/live/app/shared/Record/bin/32bit/obs32", recorderCopy,
            std::filesystem::copy_options::overwrite_existing);
    }

    // Handles this thread's messages until done holds (at most 20 s real).
    bool PumpUntil(const std::function<bool()>& done,
                   const std::function<void(const MSG&)>& before = nullptr) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MSG msg;
            if (KesGetMessageTimeout(&msg, 20) == KES_LOOP_MESSAGE) {
                if (before)
                    before(msg);
                DispatchMessageW(&msg);
            }
        }
        return true;
    }

    // A notice as an embedded page fires it.
    void PageNotice(const wchar_t* name, const wchar_t* text, HWND from) {
        KESTRIN::EventWebViewNotify notice(live.get());
        notice.name = name;
        notice.data = text;
        notice.hWnd = from;
        live->OnPageNotify(&notice);
    }

    std::wstring NoticeTitle() {
        return live->GetRecorderNotice()->FindChildByName(L"obstext_top")->GetWindowText().c_str();
    }
    static std::wstring Resolve(const wchar_t* name) { return SOUI::SApplication::ResolveText(name).c_str(); }
    std::string LogText() {
        std::string text;
        for (const std::string& line : log.Lines())
            text += line + "\n";
        return text;
    }
    int CountLines(const std::string& text) {
        int count = 0;
        for (const std::string& line : log.Lines())
            count += line.find(text) != std::string::npos;
        return count;
    }

    static const int kOwn = 1001;
    static const int kTeacher = 3000;
    kestest::CLoopbackHttpServer http;
    std::mutex medalLock;
    std::vector<std::string> medalRequests;
    kestest::Counter medalCount;
    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    CDataCenter* data = nullptr;
    std::unique_ptr<CLiveDlg> live;
    Loglane::CCaptureSink log;
    CSentTexts sent;
    std::vector<std::wstring> asked;
    int answer = IDOK;
    bool recorderStarted = false;
    std::filesystem::path recorderCopy;
};

TEST_F(LiveWindowNotifyTest, RecorderReportsSetTheStateTheNoticeAndTheButtonAndOthersAreIgnored) {
    setenv("KES_FIXTURE_OBSERVER", "live", 1);
    // This recorder reports that it records before its start command returns.
    setenv("KES_FAKE_RECORDER_STARTS_AT_ONCE", "1", 1);
    Start(L"identity=1,");
    UseOwnRecorder();
    // Not recording: the recording animation is hidden (and so not played).
    EXPECT_FALSE(live->FindChildByName(L"aniRecording")->IsVisible());
    CRecordHelper* recorder = center->GetRecordHelper();
    recorder->CallObsProcess(L" --startrecording --savepath \"Lesson\"");
    recorderStarted = true;
    ASSERT_TRUE(PumpUntil([&] {
        return recorder->IsObsRunning() && FindWindowW(nullptr, L"OBSStudio_TeacherClient");
    })) << LogText();
    SOUI::SWindow* button = live->FindChildByName(L"btn_recording");
    SOUI::SWindow* animation = button->FindChildByName(L"aniRecording");
    ASSERT_NE(nullptr, animation);

    const struct {
        int before;
        int report;
        int after;
        const wchar_t* noticeTitle;  // null: no notice
    } cases[] = {
        {CRecordHelper::RECORD_STARTING, 3, CRecordHelper::RECORD_RECORDING, nullptr},
        {CRecordHelper::RECORD_RECORDING, 1, CRecordHelper::RECORD_FAILED_WHILE_RECORDING,
         L"@string/obstip_title_noSpace"},
        {CRecordHelper::RECORD_STOPPED, 1, CRecordHelper::RECORD_FAILED, L"@string/obstip_title_noSpace"},
        {CRecordHelper::RECORD_RECORDING, 2, CRecordHelper::RECORD_FAILED_WHILE_RECORDING,
         L"@string/obstip_title_recordError"},
        {CRecordHelper::RECORD_STARTING, 2, CRecordHelper::RECORD_FAILED,
         L"@string/obstip_title_recordError"},
    };
    for (const auto& c : cases) {
        recorder->SetRecordState(c.before);
        if (live->GetRecorderNotice() != nullptr)
            live->GetRecorderNotice()->ShowWindow(SW_HIDE);
        // The recorder reports while the command is being handled.
        ASSERT_TRUE(recorder->SendCopyData(50 + c.report, L""));
        EXPECT_EQ(c.after, recorder->GetRecordState()) << c.report;
        bool recording = c.after == CRecordHelper::RECORD_RECORDING;
        EXPECT_EQ(recording ? L"skin_btn_recording_open" : L"skin_btn_recording_close",
                  std::wstring(button->GetAttribute(L"skin").c_str()))
            << c.report;
        EXPECT_EQ(Resolve(recording ? L"@string/btnTip_record_open" : L"@string/btnTip_record_close"),
                  button->GetToolTipText().c_str());
        EXPECT_EQ(recording, animation->IsVisible() != FALSE);
        if (c.noticeTitle != nullptr) {
            ASSERT_NE(nullptr, live->GetRecorderNotice());
            EXPECT_TRUE(::IsWindowVisible(live->GetRecorderNotice()->m_hWnd));
            EXPECT_EQ(Resolve(c.noticeTitle), NoticeTitle());
        }
    }
    // The first "recording" showed the note under the button, once.
    ASSERT_NE(nullptr, live->GetRecordStartedNote());
    EXPECT_TRUE(::IsWindowVisible(live->GetRecordStartedNote()->m_hWnd));

    // The button starts recording; the running recorder reports back.
    button->SetVisible(TRUE);
    ASSERT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_recording"));
    EXPECT_TRUE(log.Contains("CLiveDlg::OnRecording:[3]"));
    ASSERT_TRUE(PumpUntil([&] { return recorder->GetRecordState() == CRecordHelper::RECORD_RECORDING; }))
        << recorder->GetRecordState() << "\n"
        << LogText();
    // While recording it asks first; Cancel keeps recording, OK stops.
    answer = IDCANCEL;
    ASSERT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_recording"));
    EXPECT_EQ(std::vector<std::wstring>{Resolve(L"@string/msgbox_stopRecord")}, asked);
    EXPECT_EQ(CRecordHelper::RECORD_RECORDING, recorder->GetRecordState());
    answer = IDOK;
    ASSERT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_recording"));
    EXPECT_EQ(CRecordHelper::RECORD_STOPPED, recorder->GetRecordState());

    // The same report from another process of the user changes nothing.
    recorder->SetRecordState(CRecordHelper::RECORD_STARTING);
    kestest::CChildProcess stranger;
    ASSERT_TRUE(stranger.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "STRANGER"}));
    ASSERT_FALSE(stranger.WaitLine("READY").empty());
    for (const char* verb : {"copy", "forge"}) {
        stranger.Command(std::string(verb) + " live 3 -");
        ASSERT_TRUE(
            PumpUntil([&] { return CountLines("refused: not the recorder") >= (verb[0] == 'c' ? 1 : 2); }));
    }
    EXPECT_EQ(CRecordHelper::RECORD_STARTING, recorder->GetRecordState());
    // WM_COPYDATA always answers 1, also without a record.
    EXPECT_EQ(1, live->SendMessage(WM_COPYDATA, 0, 0));
    stranger.Command("quit");
}

TEST_F(LiveWindowNotifyTest, RecorderWatchWarnsEveryThreeSecondsOfClockTimeWhileNoRecorderRuns) {
    Start(L"identity=1,");
    UseOwnRecorder();
    KesClock::SetScaleForTesting(100);
    // As the window does for the teacher.
    const uint64_t setAt = KesClock::NowMs();
    ::SetTimer(live->m_hWnd, 1000, 3000, nullptr);
    CRecordHelper* recorder = center->GetRecordHelper();
    recorder->SetRecordState(CRecordHelper::RECORD_RECORDING);
    std::vector<uint64_t> ticks;
    auto watch = [&](const MSG& msg) {
        if (msg.hwnd == live->m_hWnd && msg.message == WM_TIMER && msg.wParam == 1000)
            ticks.push_back(KesClock::NowMs());
    };
    const char kWarning[] = "CLiveDlg::OnTimer: obs process not started";
    ASSERT_TRUE(PumpUntil([&] { return CountLines(kWarning) >= 3; }, watch));
    EXPECT_EQ(3u, ticks.size());
    // Each period runs from the tick before it was taken from the queue,
    // which is a moment before the tick is seen here: the n-th tick comes
    // no sooner than n periods after the timer was set.
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i] - setAt, 3000u * (i + 1)) << i;
    }
    ASSERT_NE(nullptr, live->GetRecorderNotice());
    EXPECT_EQ(Resolve(L"@string/obstip_title_recordError"), NoticeTitle());

    // Not recording: the next tick warns no more.
    recorder->SetRecordState(CRecordHelper::RECORD_STOPPED);
    size_t seen = ticks.size();
    ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= seen + 2; }, watch));
    EXPECT_EQ(3, CountLines(kWarning));
}

TEST_F(LiveWindowNotifyTest, SharePickerCancelStartsNothingAndOkSharesAnotherProcessWindowUntilItGoes) {
    Start(L"identity=1,");
    kestest::CChildProcess peer;
    ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_SHARED"}));
    ASSERT_FALSE(peer.WaitLine("READY").empty());
    HWND remote = FindWindowW(nullptr, L"PEER_SHARED");
    ASSERT_NE(nullptr, remote);
    SOUI::SWindow* button = live->FindChildByName(L"btn_shareApp");
    button->SetVisible(TRUE);
    CUILogic* logic = center->GetUILogic();
    CUiQueue queue;
    static WNDPROC s_pickerProc = nullptr;
    static std::function<void(CCaptureSelectDlg*)> s_onList;
    auto picker = []() -> CCaptureSelectDlg* {
        CCaptureSelectDlg* found = nullptr;
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                if (auto* dlg = dynamic_cast<CCaptureSelectDlg*>(SOUI::SHostWnd::FromHwnd(window))) {
                    *reinterpret_cast<CCaptureSelectDlg**>(param) = dlg;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };

    // Cancel: nothing shared, no watch, the window enabled again.
    bool disabled = false;
    queue.Post([&] {
        CCaptureSelectDlg* dlg = picker();
        ASSERT_NE(nullptr, dlg);
        disabled = !::IsWindowEnabled(live->m_hWnd);
        SOUI::SUiDriver::Click(dlg, L"btn_close");
    });
    ASSERT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_shareApp"));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(::IsWindowEnabled(live->m_hWnd));
    EXPECT_EQ(0, logic->IsSharingApp());
    EXPECT_FALSE(::KillTimer(live->m_hWnd, 1002));

    // OK on the other process's window, once the list is there.
    s_onList = [&](CCaptureSelectDlg* dlg) {
        auto* list = dlg->FindChildByName2<SOUI::SListView>(L"lsCaptureItem");
        for (int row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
            if (list->GetItemPanel(row)->FindChildByName(L"wndTitle")->GetWindowText() == L"PEER_SHARED") {
                SOUI::SUiDriver::SelectRow(dlg, L"lsCaptureItem", row);
            }
        }
        SOUI::SUiDriver::Click(dlg, L"btn_selectOk");
    };
    queue.Post([&] {
        CCaptureSelectDlg* dlg = picker();
        ASSERT_NE(nullptr, dlg);
        s_pickerProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            dlg->m_hWnd, GWLP_WNDPROC,
            reinterpret_cast<LONG_PTR>(
                +[](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                    LRESULT result = CallWindowProcW(s_pickerProc, window, message, wParam, lParam);
                    if (message == WM_CAPTURE_LIST_READY) {
                        s_onList(dynamic_cast<CCaptureSelectDlg*>(SOUI::SHostWnd::FromHwnd(window)));
                    }
                    return result;
                })));
    });
    // Not sharing: the sharing animation is hidden (and so not played).
    SOUI::SWindow* animation = button->FindChildByName(L"aniSharing");
    ASSERT_NE(nullptr, animation);
    EXPECT_FALSE(animation->IsVisible());
    ASSERT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_shareApp"));
    EXPECT_EQ(1, logic->IsSharingApp());
    EXPECT_EQ(remote, CWindowEnumerator::GetInstance()->GetTargetWindow());
    // The button shows the share (as the role logic's binder event asks).
    live->UpdateShareAppButton();
    EXPECT_EQ(L"skin_btn_recording_open", std::wstring(button->GetAttribute(L"skin").c_str()));
    EXPECT_EQ(Resolve(L"@string/btnTip_shareApp_open"), button->GetToolTipText().c_str());
    EXPECT_TRUE(animation->IsVisible());

    // The shared window goes: the watch stops the share and itself.
    peer.Command("quit");
    EXPECT_EQ(0, peer.Finish());
    ASSERT_TRUE(PumpUntil([&] { return logic->IsSharingApp() == 0; }));
    EXPECT_FALSE(::KillTimer(live->m_hWnd, 1002));
    live->UpdateShareAppButton();
    EXPECT_EQ(L"skin_btn_shareApp_close", std::wstring(button->GetAttribute(L"skin").c_str()));
    EXPECT_EQ(Resolve(L"@string/btnTip_shareApp_close"), button->GetToolTipText().c_str());
    EXPECT_FALSE(animation->IsVisible());
    s_onList = nullptr;
}

TEST_F(LiveWindowNotifyTest, TheLogUploadButtonNamesTheUserAndRunsTheUploadDialog) {
    Start(L"identity=0,");
    CUiQueue queue;
    bool running = false;
    queue.Post([&] {
        CLogUpLoadDlg* dialog = nullptr;
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                if (auto* found = dynamic_cast<CLogUpLoadDlg*>(SOUI::SHostWnd::FromHwnd(window))) {
                    *reinterpret_cast<CLogUpLoadDlg**>(param) = found;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&dialog));
        ASSERT_NE(nullptr, dialog);
        running = dialog->IsModalRunning() != FALSE;
        dialog->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_logupload"));
    EXPECT_TRUE(running);
    EXPECT_EQ(L"Own User", CLogUpLoadLauncher::GetInstance()->GetUserName());
}

TEST_F(LiveWindowNotifyTest, LogStateGoesToTheTeacherOnlyWhenTheUploadIsCompleteAndTheTeacherAsksForLogs) {
    Start(L"identity=0,");
    data->SetUserKey(L"KEY-7");
    live->SendMessage(WM_LIVE_LOG_STATE_ON, 3, 5);
    live->SendMessage(WM_LIVE_LOG_STATE_ON, 5, 5);
    live->SendMessage(WM_LIVE_LOG_STATE_OFF);
    live->SendMessage(WM_LIVE_LOG_UPLOADED);
    ASSERT_TRUE(sent.WaitFor(3));
    std::vector<std::string> texts = sent.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("typeone_uploadlog_echopacket", Field(texts[0], "opType1"));
    EXPECT_EQ("{\"MsgType\":1,\"LogState\":1}", Field(texts[0], "opParam2"));
    EXPECT_EQ(std::to_string(kTeacher), Field(texts[0], "recvID"));
    EXPECT_EQ(std::to_string(kOwn), Field(texts[0], "fromID"));
    EXPECT_EQ("{\"MsgType\":1,\"LogState\":0}", Field(texts[1], "opParam2"));
    EXPECT_EQ("typeone_uploadlog", Field(texts[2], "opType1"));
    EXPECT_EQ("{\"MsgType\":0,\"TeacherKey\":\"KEY-7\"}", Field(texts[2], "opParam2"));
}

TEST_F(LiveWindowNotifyTest, AWebErrorOfTypeOneSwitchesToCompatibleRenderingSavesAndAsksOnce) {
    kestest::CTempFolder folder("kes-notify");
    Start(L"identity=0,");
    std::shared_ptr<CConfigIni> config = center->GetLoginLogic()->GetConfig();
    std::wstring file = kestest::WidePath(folder.Path() / "config.dat");
    config->LoadFile(file);
    config->SetWebglCompatible(false);
    answer = IDCANCEL;
    // Not type 1, malformed, deeply nested, or no text: nothing asked.
    std::string deep(5000, '[');
    for (const wchar_t* text : {L"{\"type\":2}", L"{\"type\":\"\"}", L"{\"type\":", L"[1]",
                                L"{\"type\":\"99999999999999999999\"}"}) {
        PageNotice(L"NotifyError", text, nullptr);
    }
    PageNotice(L"NotifyError", std::wstring(deep.begin(), deep.end()).c_str(), nullptr);
    // A huge text whose type is a number far beyond any int.
    PageNotice(L"NotifyError", (L"{\"type\":\"1" + std::wstring(1 << 20, L'0') + L"\"}").c_str(), nullptr);
    live->SendMessage(WM_LIVE_WEB_ERROR, 0);
    ASSERT_TRUE(PumpUntil([&] { return CountLines("CLiveDlg::OnWebErrorMsg") >= 8; }));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(config->GetWebglCompatible());

    // Type "1" as text: the flag is set and saved, the user asked; Cancel
    // keeps the lesson.
    PageNotice(L"NotifyError", L"{\"type\":\"1\",\"msg\":\"webgl lost\"}", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(std::vector<std::wstring>{Resolve(L"@string/msgbox_notifyError")}, asked);
    EXPECT_TRUE(config->GetWebglCompatible());
    CConfigIni saved;
    ASSERT_TRUE(saved.LoadFile(file));
    EXPECT_TRUE(saved.GetWebglCompatible());
    EXPECT_EQ(0, center->GetCloseReason());
    EXPECT_TRUE(log.Contains("CLiveDlg::OnWebErrorMsg set webgl compatible!!!"));

    // A second one asks nothing.
    answer = IDOK;
    live->SendMessage(WM_LIVE_WEB_ERROR, reinterpret_cast<WPARAM>(new std::wstring(L"{\"type\":1}")));
    EXPECT_EQ(1u, asked.size());
    // With the flag clear again, OK ends the lesson with code 8.
    config->SetWebglCompatible(false);
    live->SendMessage(WM_LIVE_WEB_ERROR, reinterpret_cast<WPARAM>(new std::wstring(L"{\"type\":1}")));
    EXPECT_EQ(8, center->GetCloseReason());
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, live->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(LiveWindowNotifyTest, RewardNoticesRequestAwardedMedalsOnlyWithTheMedalFlag) {
    Start(L"identity=0,");
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    const wchar_t kNotice[] =
        L"{\"data\":[{\"targetType\":1,\"op\":\"1\",\"ids\":[12,\"13\"]},{\"targetType\":2,\"op\":1,\"ids\":["
        L"14]},"
        L"{\"op\":1,\"ids\":[15]},{\"targetType\":1,\"op\":1,\"ids\":7}]}";
    // Rewards closed: the text is only freed.
    rewards->SetOpenFlags(0);
    PageNotice(L"NotifyExcitation", kNotice, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return !PeekMessageW(nullptr, live->m_hWnd, WM_LIVE_WEB_EXCITATION, WM_LIVE_WEB_EXCITATION,
                             PM_NOREMOVE);
    }));
    EXPECT_FALSE(log.Contains("CLiveDlg::OnWebNotifyExcitationMsg"));
    // Open without the medal flag: logged, not requested.
    rewards->SetOpenFlags(1);
    PageNotice(L"NotifyExcitation", kNotice, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return CountLines("accountMedalId = ") >= 2; }));
    EXPECT_TRUE(log.Contains("accountMedalId = 12") && log.Contains("accountMedalId = 13"));
    EXPECT_FALSE(log.Contains("accountMedalId = 14") || log.Contains("accountMedalId = 15"));
    // With the medal flag, 12 and 13 are asked of the service.
    rewards->SetOpenFlags(2);
    PageNotice(L"NotifyExcitation", kNotice, nullptr);
    // Bad texts are logged and freed.
    for (const wchar_t* text : {L"[[[[", L"{\"data\":{}}", L"{\"data\":[1,null]}"}) {
        live->SendMessage(WM_LIVE_WEB_EXCITATION, reinterpret_cast<WPARAM>(new std::wstring(text)));
    }
    ASSERT_TRUE(PumpUntil([&] { return medalCount.Value() >= 2; }));
    std::lock_guard<std::mutex> guard(medalLock);
    EXPECT_EQ((std::vector<std::string>{"12", "13"}), medalRequests);
}

TEST_F(LiveWindowNotifyTest, ClosingTheCameraAnswersThePageAtOnceWhileSharingElseOnceAfterTheCaptureReport) {
    Start(L"identity=1,");
    // A plug-in page whose script calls are recorded, in the plug-in
    // container (page 2): camera notices find their page at any depth. The
    // window deletes both with its pages.
    CUiQueue queue;  // registers the plain window class used below
    HWND pageWindow =
        CreateWindowExW(0, L"KesNotifyTestQueue", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    auto* page = new CScriptPage(pageWindow);
    std::vector<std::wstring>& scripts = page->scripts;
    auto* plugins = new KESTRIN::SPluginPageContainer();
    plugins->AddPage(5, page, 0, 0);
    live->AddPage(2, plugins, 0, 0);
    const std::wstring kClosed = L"ListenClientCmd('{\"msg\":\"ClientCameraClosed\", \"data\":{}}')";
    auto report = [&](const char* api, int error) {
        auto* record = new _AGE_APICALL_EXECUTED();
        // A name as long as the buffer fills it without a terminator.
        std::memset(record->api, 0, sizeof(record->api));
        std::memcpy(record->api, api, std::min(std::strlen(api), sizeof(record->api)));
        record->error = error;
        live->SendMessage(WM_MSGID(EID_APICALL_EXECUTED), reinterpret_cast<WPARAM>(record), 0);
    };
    CAgoraUser* own = data->FindUser(kOwn);

    // Sharing the screen: the page hears at once; the camera stays.
    own->SetSharing(true);
    PageNotice(L"ClientCloseCamera", L"", pageWindow);
    EXPECT_EQ(page, live->GetCameraPage());
    EXPECT_EQ(std::vector<std::wstring>{kClosed}, scripts);
    EXPECT_TRUE(own->IsCameraOpen());
    PageNotice(L"ClientOpenCamera", L"", pageWindow);
    EXPECT_EQ(1u, scripts.size());

    // Not sharing: the camera closes, the class hears it, and the page is
    // answered by the first good capture report only.
    own->SetSharing(false);
    PageNotice(L"ClientCloseCamera", L"", pageWindow);
    EXPECT_FALSE(own->IsCameraOpen());
    EXPECT_EQ(1u, scripts.size());
    report("che.video.local.capture", 5);
    report("che.video.other", 0);
    report(std::string(200, 'x').c_str(), 0);
    EXPECT_EQ(1u, scripts.size());
    report("che.video.local.capture", 0);
    report("che.video.local.capture", 0);
    EXPECT_EQ(2u, scripts.size());
    ASSERT_TRUE(sent.WaitFor(1));
    EXPECT_EQ("camera", Field(sent.Texts()[0], "opType1"));
    EXPECT_EQ(std::to_string(kOwn), Field(sent.Texts()[0], "uID"));

    // A notice from a window that is no page: the camera is still switched,
    // no page is told.
    PageNotice(L"ClientOpenCamera", L"", live->m_hWnd);
    EXPECT_EQ(nullptr, live->GetCameraPage());
    EXPECT_TRUE(own->IsCameraOpen());
    // The slides' own page call turns the class's slides.
    PageNotice(L"JsCallNativeFunPPT", L"7", live->m_hWnd);
    ASSERT_TRUE(sent.WaitFor(3));
    EXPECT_EQ("camera", Field(sent.Texts()[1], "opType1"));
    EXPECT_EQ("ppt", Field(sent.Texts()[2], "opType1"));
    EXPECT_EQ("goPage", Field(sent.Texts()[2], "opType2"));
    EXPECT_EQ("7", Field(sent.Texts()[2], "opParam2"));
    DestroyWindow(pageWindow);
}

TEST_F(LiveWindowNotifyTest,
       APageCallFromTheWhiteboardDrawsFromTheSlidesTurnsThePageAndFromAPlugInPageSaysNothing) {
    ASSERT_TRUE(InitCef());
    Start(L"identity=1,");
    // The pages live in the lesson's view, which shows from here on; the
    // plug-in pages sit in a container of their own, page 2.
    int heard = 0;
    KESTRIN::SPluginPageContainer* plugins = AddLessonNoticePages(*live, *app, http.Url("/page/"), heard);
    ASSERT_NE(nullptr, plugins);

    const struct {
        int id;
        const char* opType1;
        const char* opType2;
        const char* text;
    } cases[] = {
        {1, "whiteBoard", "draw", "whiteboard says hi"},
        {0, "ppt", "goPage", "slides says hi"},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        int before = heard;
        live->SelectItem(c.id);
        ASSERT_TRUE(KesCefTesting::RunLoopUntil([&] { return heard > before; }, 30000)) << c.id;
        ASSERT_TRUE(sent.WaitFor(++count));
        std::string text = sent.Texts()[count - 1];
        EXPECT_EQ(c.opType1, Field(text, "opType1"));
        EXPECT_EQ(c.opType2, Field(text, "opType2"));
        EXPECT_EQ(c.text, Field(text, "opParam2"));
    }
    // The plug-in page's call reaches the window and goes no further: the
    // next thing the class hears is the marker sent after it.
    int before = heard;
    live->SelectItem(2);
    plugins->SelectItem(1);
    ASSERT_TRUE(KesCefTesting::RunLoopUntil([&] { return heard > before; }, 30000));
    live->SendMessage(WM_LIVE_LOG_STATE_OFF);
    ASSERT_TRUE(sent.WaitFor(count + 1));
    EXPECT_EQ("typeone_uploadlog_echopacket", Field(sent.Texts()[count], "opType1"));
}

}  // namespace
