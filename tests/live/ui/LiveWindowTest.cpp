// The live window over the live client's UI application and the real res
// folder: its message table, media and signalling events and the status
// window they drive. Records are posted as the engines post them; the
// sanitizer build catches any record that is not freed.
#include <windows.h>

#include "CAgoraUser.h"
#include "CChildProcess.h"
#include "CCaptureSink.h"
#include "CDeviceLogic.h"
#include "CLiveDlg.h"
#include "LiveUiApp.h"
#include "CLiveDlgSignalMsgEventWrapper.h"
#include "CLiveLoadingDlg.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "KesClock.h"
#include "RegisterLiveUiClasses.h"
#include "PrivateBus.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"
#include "TestFiles.h"
#include "ZegoStreamEvent.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

// The reference is bound during static initialization, so the call has run before gtest enters the
// first test and before Start creates the application, the control center and the window.
const std::string& g_busOfLiveWindowTest = kestest::UsePrivateBus();

// Each test calls Start itself, because the pointers below are null until then and the command
// line is a parameter. TearDown runs after every test, so a test body frees none of these objects.
class LiveWindowTest : public ::testing::Test {
protected:
    // Builds in order of dependence: the application, then the control center, then the window
    // that uses both. It returns void because the ASSERT macros leave the function without a
    // value.
    void Start(const wchar_t* cmdLine) {
        app = NewLiveUiApp();
        ASSERT_NE(nullptr, app);
        center = SControlCenter::Create(cmdLine);
        ASSERT_NE(nullptr, center);
        // Installed before the window exists, so a message box raised during creation or later is
        // answered with IDOK at once instead of halting the run in a modal loop.
        SOUI::SetMessageBoxScript(
            [](HWND, const SOUI::SStringW&, const SOUI::SStringW&, UINT) { return IDOK; });
        live = std::make_unique<CLiveDlg>();
        ASSERT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
        // Sent by hand after Create. The next check shows that the status window is there once
        // this message has been handled, and most tests read that window.
        live->SendMessage(WM_INITDIALOG);
        ASSERT_NE(nullptr, live->GetStatusWnd());
    }
    void TearDown() override {
        // The window goes first, while the control center and the application it works with still
        // exist. The rest follows in the reverse of Start's order.
        DestroyLiveWindow(live);
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        delete app;
        // The scale is process-wide, so it goes back to 1 here and cannot carry over into the next
        // test.
        KesClock::SetScaleForTesting(1);
    }

    // Returns a copy, so a text taken before another event can still be compared after it. It
    // needs Start to have succeeded, since neither the status window nor the label is checked for
    // null.
    std::wstring StatusText() {
        return live->GetStatusWnd()->FindChildByName(L"errorDes")->GetWindowText().c_str();
    }
    // Lets the next status through, as the user's OK would.
    void Unblock() { live->GetStatusWnd()->SetBlocking(false); }
    // Takes the matching messages out of the queue while counting, so each call reports only those
    // posted since the last one. They are not dispatched: a counted WM_CLOSE does not close the
    // window, and the test can go on. Messages delivered with SendMessage do not appear here.
    int CountQueued(UINT message) {
        int count = 0;
        MSG msg;
        while (PeekMessageW(&msg, live->m_hWnd, message, message, PM_REMOVE))
            ++count;
        return count;
    }
    // Looks a resource name up in the same string table the window uses, so the expectations
    // follow the res folder and a reworded text does not break the tests.
    static std::wstring Resolve(const wchar_t* name) { return SOUI::SApplication::ResolveText(name).c_str(); }

    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    std::unique_ptr<CLiveDlg> live;
    // Built with the fixture, before Start, and destroyed after TearDown, so it also captures what
    // creating and destroying the window logs.
    Loglane::CCaptureSink log;
};

// Hands the record over in WPARAM, and the receiving window frees it, so the caller must not touch
// it afterwards. The cast drops the type, so the id and the record type have to match. SendMessage
// returns only after the handler has run, which lets a test check the result on the next line.
template <class Record>
void SendAgora(CLiveDlg& live, AgoraEventId id, Record* record) {
    live.SendMessage(WM_MSGID(id), reinterpret_cast<WPARAM>(record), 0);
}

// Three kinds of error code are told apart: 17 gives a general text with the number in it, 1003 a
// text of its own, and 109 a blocking text plus a close reason.
TEST_F(LiveWindowTest, MediaErrorsInformOrBlockAndOkOfTheExpiredClassCloses) {
    Start(L"identity=0,");
    // Makes a new record per call, because each one is given away with its message and cannot be
    // sent twice.
    auto error = [](int code) {
        auto* record = new _AGE_ERROR();
        record->err = code;
        record->msg = "boom";
        return record;
    };
    SendAgora(*live, EID_ERROR, error(17));
    EXPECT_EQ(StatusText().find(L"17") != std::wstring::npos, true) << StatusText();
    EXPECT_FALSE(live->GetStatusWnd()->IsBlocking());
    // This status replaces the one of code 17, which is possible only because that one did not
    // block. The close reason stays 0, so the lesson goes on.
    SendAgora(*live, EID_ERROR, error(1003));
    EXPECT_EQ(Resolve(L"@string/msgbox_startCameraError"), StatusText());
    EXPECT_EQ(0, center->GetCloseReason());
    EXPECT_FALSE(live->GetStatusWnd()->IsBlocking());

    SendAgora(*live, EID_ERROR, error(109));
    EXPECT_EQ(Resolve(L"@string/msgbox_classExpired"), StatusText());
    EXPECT_EQ(7, center->GetCloseReason());
    EXPECT_TRUE(live->GetStatusWnd()->IsBlocking());
    // Later statuses wait for the user's answer.
    SendAgora(*live, EID_ERROR, error(17));
    // Code 17 has just been sent again. Since the expired text is still shown, a blocking status
    // keeps its place until it is answered.
    EXPECT_EQ(Resolve(L"@string/msgbox_classExpired"), StatusText());
    EXPECT_TRUE(SOUI::SUiDriver::Click(live->GetStatusWnd(), L"buttonOk"));
    // OK posts the close instead of destroying the window inside the click, so the message is
    // still in the queue to be counted.
    EXPECT_EQ(1, CountQueued(WM_CLOSE));
    EXPECT_TRUE(log.Contains("CLiveDlg::OnEIDError(109,boom)"));
}

// Three first-frame events, two from Agora and one from Zego, refresh the tile of user 1234 once.
// After the reset one more frame refreshes it again, which makes two.
TEST_F(LiveWindowTest, FirstFrameRefreshesATileOnceUntilTheUserIsReset) {
    Start(L"identity=0,");
    auto* user = new CAgoraUser(1234, L"pupil", 0);
    center->GetDataCenter()->AddUser(user);
    user->Release();  // the user list keeps its own reference
    // As with the errors, each send needs its own record, because the window takes it over.
    auto frame = [] {
        auto* record = new _AGE_FIRST_REMOTE_VIDEO_DECODED();
        record->uid = 1234;
        return record;
    };
    // The refreshes are counted from the log: each line holding the call's text adds 1, since the
    // comparison yields a bool.
    auto refreshes = [&] {
        int count = 0;
        for (const std::string& line : log.Lines())
            count += line.find("CLiveDlg::RefreshTile(1234)") != std::string::npos;
        return count;
    };
    SendAgora(*live, EID_FIRST_REMOTE_VIDEO_FRAME, frame());
    SendAgora(*live, EID_FIRST_REMOTE_VIDEO_FRAME, frame());
    // The Zego event carries the user id itself in LPARAM, not a record, so there is nothing to
    // free. It shares the first-frame mark with the Agora event, or the count below would be 2.
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_FIRST_REMOTE_FRAME, 1234);
    EXPECT_EQ(1, refreshes());
    // Resetting the user clears the mark that a frame was already seen, so the next frame counts
    // as the first again.
    center->GetDataCenter()->FindUser(1234)->ResetState(0);
    SendAgora(*live, EID_FIRST_REMOTE_VIDEO_FRAME, frame());
    EXPECT_EQ(2, refreshes());
    // Decoded only logs; a frame of a user nobody knows refreshes nothing.
    SendAgora(*live, EID_FIRST_REMOTE_VIDEO_DECODED, frame());
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_FIRST_REMOTE_FRAME, 99);
    EXPECT_EQ(2, refreshes());
    EXPECT_TRUE(log.Contains("CLiveDlg::OnFirstRemoteVideoDecoded(1234)"));
}

// Zego events arrive through one message with the event type in WPARAM. Depending on the type,
// LPARAM is a plain number or a pointer to a record, and the test sends both kinds as well as
// types that mean neither.
TEST_F(LiveWindowTest, ZegoEventsJoinTakeUsersOffAndIgnoreUnknownTypes) {
    Start(L"identity=0,");
    // The engine type decides what a join does to the lesson name: with 1 it becomes ZEGO, with 0,
    // at the end of this test, it is left alone.
    center->GetDataCenter()->SetMediaEngineType(1);
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_LOGIN, 55);
    EXPECT_EQ(std::wstring(L"ZEGO"), live->FindChildByName(L"lessonName")->GetWindowText().c_str());
    EXPECT_TRUE(log.Contains("CLiveDlg::OnEIDJoinChannelSuccess(55)"));

    auto* gone = new ZegoStreamEvent();
    // The id is text in this record, and the log line below shows it reaching the same offline
    // handler the Agora events use.
    gone->strUserId = "1234";
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_USER_OFFLINE, reinterpret_cast<LPARAM>(gone));
    EXPECT_TRUE(log.Contains("CLiveDlg::OnEIDUserOffline(1234)"));

    // Records of every kind are freed with or without a grid to show them.
    auto* volume = new _AGE_AUDIO_VOLUME_INDICATION();
    volume->speakers.push_back({1234, 200});
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_AUDIO_VOLUME, reinterpret_cast<LPARAM>(volume));
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_NETWORK_QUALITY,
                      reinterpret_cast<LPARAM>(new _AGE_NETWORK_QUALITY()));
    // The video mute event travels in the audio mute record. The event type, not the record type,
    // picks the handler, as the log line below shows.
    auto* mute = new _AGE_USER_MUTE_AUDIO();
    mute->uid = 1234;
    mute->muted = true;
    live->SendMessage(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_MUTE_VIDEO, reinterpret_cast<LPARAM>(mute));
    EXPECT_TRUE(log.Contains("CLiveDlg::OnUserMuteVideo(1234)"));
    // Null records and types without a meaning here do nothing.
    log.Clear();
    // 77 is not a usable address, so a handler that mistook one of these types for a record event
    // would crash on it.
    for (WPARAM type : {3u, 8u, 13u, 99u})
        live->SendMessage(WM_LIVE_MEDIA_EVENT, type, 77);
    // These types do carry a record, so 0 is a null pointer here and has to be checked before
    // anything is read or logged.
    for (WPARAM type : {4u, 6u, 9u, 10u, 11u, 12u})
        live->SendMessage(WM_LIVE_MEDIA_EVENT, type, 0);
    // Every handler logs under the CLiveDlg::On prefix, so one search covers them all. The log was
    // cleared before the loops, because the events above left such lines in it.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(std::string::npos, line.find("CLiveDlg::On")) << line;
    // An Agora join leaves the lesson name as it is.
    center->GetDataCenter()->SetMediaEngineType(0);
    // The label still holds ZEGO from the login event, so it gets a known text before the join
    // that must leave it alone.
    live->FindChildByName(L"lessonName")->SetWindowText(L"Lesson");
    auto* joined = new _AGE_JOINCHANNEL_SUCCESS();
    joined->uid = 55;
    SendAgora(*live, EID_JOINCHANNEL_SUCCESS, joined);
    EXPECT_EQ(std::wstring(L"Lesson"), live->FindChildByName(L"lessonName")->GetWindowText().c_str());
}

// Each failure code gives a close reason and a blocking status. The text is either fixed for the
// code or a general one listing the individual errors.
TEST_F(LiveWindowTest, SignalFailuresSetTheExitCodeAndShowTheirText) {
    Start(L"identity=0,");
    // The map key picks the letter and the third number goes in brackets: key 0 with 101 becomes
    // A[101], key 1 with 408 becomes N[408].
    std::map<int, SignalFailInfo> both{{0, {0, 1, 101}}, {1, {1, 1, 408}}};
    // An empty text means that the general format, filled with the error list, is expected.
    struct Case {
        int code;
        std::map<int, SignalFailInfo> errors;
        int exitCode;
        std::wstring text;
    };
    const Case cases[] = {
        {2, both, 2, Resolve(L"@string/err_common_tokenInvalid")},
        {4, both, 9, L""},
        {1, {}, 6, L""},
        {3, both, 9, Resolve(L"@string/err_common_invalidUser")},
    };
    std::wstring listFormat = Resolve(L"@string/err_common_signalLoginFailed");
    for (const Case& c : cases) {
        // The previous case left a blocking status, which would hold back the text of this one.
        Unblock();
        // Clears the reason of the previous case. Codes 4 and 3 both expect 9, so a value left
        // standing could hide a call that sets nothing.
        center->SetExitCode(0);
        live->OnSignalFailed(c.code, c.errors);
        EXPECT_EQ(c.exitCode, center->GetCloseReason()) << c.code;
        EXPECT_TRUE(live->GetStatusWnd()->IsBlocking()) << c.code;
        std::wstring expected = c.text;
        if (expected.empty()) {
            expected = listFormat;
            // The two characters of the placeholder give way to the list, or to nothing when the
            // map is empty, as for code 1. If the resource text had no placeholder, replace would
            // throw std::out_of_range and fail the test.
            expected.replace(expected.find(L"%s"), 2, c.errors.empty() ? L"" : L"A[101],N[408]");
        }
        EXPECT_EQ(expected, StatusText()) << c.code;
    }
    EXPECT_EQ(L"A[101],N[408]", CLiveDlg::FormatSignalErrors(both));
    // None of the four failures closes the window by itself; they leave that to the user's answer.
    EXPECT_EQ(0, CountQueued(WM_CLOSE));
    // Kicked out twice: one close, with the code that makes closing ask.
    live->OnSignalFailed(6, both);
    // The second call must add no further WM_CLOSE. CountQueued empties the queue, so both calls
    // have to come before the count.
    live->OnSignalFailed(6, both);
    EXPECT_EQ(10, center->GetCloseReason());
    EXPECT_EQ(1, CountQueued(WM_CLOSE));
}

// Creation code 3 and a reconnect are passing states: they neither block nor set a reason. Codes 1
// and 2 end the lesson with 6 and 9.
TEST_F(LiveWindowTest, SignalCreateFailureAndReconnectingShowTheirStatus) {
    Start(L"identity=0,");
    live->OnSignalCreateFailed(3);
    EXPECT_EQ(0, center->GetCloseReason());
    EXPECT_FALSE(live->GetStatusWnd()->IsBlocking());
    live->OnSignalReconnecting();
    EXPECT_FALSE(live->GetStatusWnd()->IsBlocking());
    live->OnSignalCreateFailed(1);
    EXPECT_EQ(6, center->GetCloseReason());
    EXPECT_EQ(L"no appid!", StatusText());
    // Without this, a blocking status from code 1 would keep its text and the one for code 2 would
    // not appear.
    Unblock();
    live->OnSignalCreateFailed(2);
    EXPECT_EQ(9, center->GetCloseReason());
    EXPECT_EQ(L"create signal failed!", StatusText());
}

// A handler that counts what reaches it.
struct CountingHandler : ISignalMsgEventHandler {
    // One counter for all five events, so a total of 5 after five different calls means that none
    // was dropped or doubled.
    int calls = 0;
    std::string lastText;
    void OnSignalReady() override { ++calls; }
    void OnSignalFailed(int, std::map<int, SignalFailInfo>) override { ++calls; }
    void OnSignalReconnecting() override { ++calls; }
    void OnReceiveMsg(std::string text, uint32_t) override {
        ++calls;
        lastText = text;
    }
    void OnSignalCreateFailed(int) override { ++calls; }
};

// The sender holds only a weak_ptr and locks it for each use. Once the owner drops the wrapper,
// late events find nothing to call, although the target itself still exists.
TEST(LiveDlgSignalWrapper, ForwardsEveryEventAndNoneOnceReleased) {
    CountingHandler target;
    // The wrapper gets a plain pointer to the target, so the target is declared first and outlives
    // it.
    auto wrapper = std::make_shared<CLiveDlgSignalMsgEventWrapper>(&target);
    std::weak_ptr<ISignalMsgEventHandler> weak = wrapper;
    if (auto handler = weak.lock()) {
        handler->OnSignalReady();
        handler->OnSignalFailed(2, {});
        handler->OnSignalReconnecting();
        handler->OnReceiveMsg("hello", 7);
        handler->OnSignalCreateFailed(1);
    }
    EXPECT_EQ(5, target.calls);
    EXPECT_EQ("hello", target.lastText);
    // The locked pointer ended with the if block, so this releases the last reference and the lock
    // below yields null.
    wrapper.reset();
    EXPECT_EQ(nullptr, weak.lock());
    CLiveDlgSignalMsgEventWrapper empty(nullptr);
    empty.OnSignalReady();  // no target: nothing happens
}

// Windows asks before suspending, and the live window answers the query with a refusal. Another
// power event gets the plain answer 0.
TEST_F(LiveWindowTest, PowerSuspendIsRefusedAndTheDownloadWorkerStartsOnce) {
    Start(L"identity=0,");
    EXPECT_EQ(static_cast<LRESULT>(BROADCAST_QUERY_DENY),
              live->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND));
    EXPECT_EQ(0, live->SendMessage(WM_POWERBROADCAST, 7));
    // Creating the window starts no worker; the first start message does, and the second is sent
    // while one already exists.
    EXPECT_FALSE(live->HasWorker());
    live->SendMessage(WM_LIVE_START_WORKER);
    live->SendMessage(WM_LIVE_START_WORKER);
    EXPECT_TRUE(live->HasWorker());
    // The destructor (TearDown) waits for it.
}

TEST_F(LiveWindowTest, TheCloseButtonAndAPageExitPostOneClose) {
    Start(L"identity=0,");
    EXPECT_TRUE(SOUI::SUiDriver::Click(live.get(), L"btn_close"));
    // Counting also removes the message, so the count after the page exit below starts from an
    // empty queue.
    EXPECT_EQ(1, CountQueued(WM_CLOSE));
    EXPECT_EQ(0, center->GetCloseReason());
    // A page whose token failed ends the lesson with code 2.
    live->SendMessage(WM_LIVE_WEB_EXIT);
    // The button left the reason at 0, so the 2 comes from the page exit alone.
    EXPECT_EQ(2, center->GetCloseReason());
    EXPECT_EQ(1, CountQueued(WM_CLOSE));
}

// The sender allocates each text and the window frees it, whether it is used, rejected or
// unreadable. The error and excitation messages carry a std::wstring in WPARAM, the other two a
// wchar_t array in LPARAM.
TEST_F(LiveWindowTest, OwnedTextsAreFreedOnEveryPath) {
    Start(L"identity=0,");
    // The closing brace is missing, so the parser fails and the text has to be freed on that path
    // too.
    live->SendMessage(WM_LIVE_WEB_ERROR, reinterpret_cast<WPARAM>(new std::wstring(L"{\"type\":\"1\"")));
    live->SendMessage(WM_LIVE_WEB_EXCITATION, reinterpret_cast<WPARAM>(new std::wstring(L"[[[[[")));
    live->SendMessage(WM_LIVE_WEB_ERROR, 0);
    // Allocated with new[], so the receiver has to release it with delete[]. The other texts here
    // are single objects and need plain delete.
    wchar_t* url = new wchar_t[32];
    wcscpy(url, L"file:///etc/passwd");
    live->SendMessage(WM_LIVE_OPEN_BROWSER, 0, reinterpret_cast<LPARAM>(url));
    EXPECT_TRUE(log.Contains("not a web address"));
    wchar_t* text = new wchar_t[8];
    wcscpy(text, L"denied");
    // The code travels in WPARAM beside the text. A 401 gives close reason 2, and the text sent
    // along is shown as the status.
    live->SendMessage(WM_LIVE_CLASS_INFO_ERROR, 401, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(2, center->GetCloseReason());
    EXPECT_EQ(L"denied", StatusText());
    EXPECT_TRUE(log.Contains("CLiveDlg::onClassInfoError[401][denied]"));
}

TEST_F(LiveWindowTest, ALeftPanelOf1023By767CapturesMultiplesOfFour) {
    Start(L"identity=0,");
    SOUI::SWindow* panel = live->FindChildByName(L"leftPanel");
    ASSERT_NE(nullptr, panel);
    panel->SetAttribute(L"pos", L"10,60,@1023,@767");
    // The result is not used. The call is made so that the new position takes effect before the
    // capture rectangle is read. The qualified name picks the SWindow method instead of one the
    // host class may declare.
    live->SOUI::SWindow::GetWindowRect();
    RECT capture = center->GetDeviceLogic()->GetCaptureRect();
    // Each side is rounded down to a multiple of four: 1023 loses 3 and gives 1020, 767 loses 3
    // and gives 764.
    EXPECT_EQ(1020, capture.right - capture.left);
    EXPECT_EQ(764, capture.bottom - capture.top);
    EXPECT_TRUE(log.Contains("SetCaptureRect(") && log.Contains(",1020,764)"));
    // A panel of no width sets nothing.
    center->GetDeviceLogic()->SetCaptureRect(RECT{0, 0, 0, 0});
    // The capture rectangle was just zeroed, so if this panel of no width set anything, the right
    // edge checked below would no longer be 0.
    panel->SetAttribute(L"pos", L"10,60,@0,@767");
    live->SOUI::SWindow::GetWindowRect();
    EXPECT_EQ(0, center->GetDeviceLogic()->GetCaptureRect().right);
    // Placed (as another process may place it) where the panel's far edge
    // lies beyond the int range, or left of the screen: nothing is captured
    // and nothing wraps.
    for (int x : {std::numeric_limits<int>::max() - 100, std::numeric_limits<int>::min()}) {
        // Names the position in a failure message, since both rounds run the same checks.
        SCOPED_TRACE(x);
        ::SetWindowPos(live->m_hWnd, nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Zeroed in each round, so the check below cannot pass or fail on a rectangle left by an
        // earlier placement. With the window 100 short of the int maximum, the panel's right edge
        // at 10 + 1023 would lie 933 beyond it.
        center->GetDeviceLogic()->SetCaptureRect(RECT{0, 0, 0, 0});
        panel->SetAttribute(L"pos", L"10,60,@1023,@767");
        live->SOUI::SWindow::GetWindowRect();
        EXPECT_EQ(0, center->GetDeviceLogic()->GetCaptureRect().right);
        // Back to no width, so that 1023 is a change of size again in the next round.
        panel->SetAttribute(L"pos", L"10,60,@0,@767");
        live->SOUI::SWindow::GetWindowRect();
    }
}

TEST_F(LiveWindowTest, AnotherProcessCannotSendRecordMessages) {
    Start(L"identity=0,");
    kestest::CChildProcess peer;
    ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_LIVE"}));
    // The peer prints this line once it is running. Waiting for it keeps the first post from being
    // sent too early, and an empty answer means the line did not come.
    ASSERT_FALSE(peer.WaitLine("READY").empty());
    // Address-carrying messages are refused at the bus; plain ones pass.
    for (UINT message :
         {1032u, 1033u, 1062u, 1064u, 1065u, 1071u, 1080u, 1206u, 1210u, 1213u, 1219u, 1537u, 1568u}) {
        // Both parameters are 4096, a number the receiver would have to treat as an address in its
        // own process, where the peer's pointers mean nothing.
        peer.Command("post live " + std::to_string(message) + " 4096 4096");
        EXPECT_EQ("POSTED 0 87", peer.WaitLine("POSTED")) << message;
    }
    // The same peer and the same target succeed with a plain message, so the refusals above depend
    // on the message number and not on the sender.
    peer.Command("post live 1031 5 0");
    EXPECT_EQ("POSTED 1 0", peer.WaitLine("POSTED"));
    peer.Command("quit");
}

}  // namespace
