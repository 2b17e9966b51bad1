// The media holder and the Agora media item against a real broker, with a
// second participant through the SDK stand-in and events on a real window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AgoraAccounts.h"
#include "AgoraObjectHelper.h"
#include "CAgoraEngine.h"
#include "CAgoraEventLog.h"
#include "CConfigIni.h"
#include "CDeviceLogic.h"
#include "CMediaEngineHolder.h"
#include "CRenderSinks.h"
#include "CRtcNetBroker.h"
#include "EnvConfig.h"
#include "KesClock.h"
#include "KesWinBase.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "MediaEventWindow.h"

using namespace agora::rtc;

namespace {

// The broker's accounts, the program's configuration and the second participant all use this one
// id; the two sides meet only under the same application.
const char* const kApp = "live-app";

class MediaHolderTest : public testing::Test {
protected:
    // One broker serves all tests of the suite. It knows uid 1 with "token-1" and uid 2 with
    // "token-2", and the accounts are in place before it starts.
    static void SetUpTestSuite() {
        s_broker = new KesRtcNet::CRtcNetBroker();
        for (unsigned int uid : {1u, 2u}) {
            ASSERT_TRUE(AddAgoraAccount(*s_broker, kApp, uid, "token-" + std::to_string(uid)));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    // Must be set before a test initializes the engine.
    void SetUp() override { g_EnvConfig.strRtcAppId = kApp; }
    // The holder is a singleton and outlives each test, while the test's window is already gone
    // here. The window is therefore detached first, so that leaving the channel posts nothing to
    // it. Engine type 2 leaves the holder without an engine for the next test, and the facts
    // variable is cleared so that it cannot choose the next test's devices.
    void TearDown() override {
        CMediaEngineHolder::GetInstance()->SetNotifyWnd(nullptr);
        CMediaEngineHolder::GetInstance()->LeaveChannel();
        CMediaEngineHolder::GetInstance()->UninitEngine();
        CMediaEngineHolder::GetInstance()->CreateEngine(2);
        unsetenv("KES_MACHINE_FACTS");
    }

    static KesRtcNet::CRtcNetBroker* s_broker;
};

KesRtcNet::CRtcNetBroker* MediaHolderTest::s_broker = nullptr;

// The second participant, who uses the engine directly instead of the holder. The engine keeps a
// pointer to the log, so it is released in the destructor's body, before the log member is
// destroyed.
struct OtherSide {
    OtherSide() {
        engine = createAgoraRtcEngine();
        RtcEngineContext context;
        context.eventHandler = &log;
        context.appId = kApp;
        engine->initialize(context);
    }
    ~OtherSide() { engine->release(); }
    CAgoraEventLog log;
    IRtcEngine* engine;
};

// Brings the holder to the state before a join: engine type 0 created and initialized, a default
// configuration applied, then the window attached. A null window is allowed for tests that need no
// events.
void StartLesson(HWND window) {
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    holder->CreateEngine(0);
    holder->InitEngine();
    std::shared_ptr<CConfigIni> config = std::make_shared<CConfigIni>();
    holder->ApplyDeviceConfig(config);
    holder->SetNotifyWnd(window);
}

}  // namespace

TEST_F(MediaHolderTest, WithoutAnEngineEveryForwarderDoesNothingAndAJoinFails) {
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    // Both types leave the holder empty. The forwarders then answer 0 as if all went well, and
    // only the join reports a failure, so a caller cannot take the lesson for started.
    for (int type : {-1, 2}) {
        holder->CreateEngine(type);
        EXPECT_FALSE(holder->HasEngine());
        holder->InitEngine();
        RECT rect = {0, 0, 10, 10};
        EXPECT_EQ(holder->IsScreenSharing(), 0);
        EXPECT_EQ(holder->StartScreenShare(nullptr, 15, &rect, true, true, 0, 10, 10), 0);
        EXPECT_EQ(holder->PlayAudioFile(L"bell.mp3", true, false, 1), 0);
        EXPECT_EQ(holder->MuteLocalVideo(false), 0);
        EXPECT_NE(holder->JoinChannel(L"room", 1, "token-1"), 0);
        holder->LeaveChannel();
        holder->UninitEngine();
    }
}

TEST_F(MediaHolderTest, TwoParticipantsSeeEachOtherAndTheCameraReachesTheOtherWithItsUid) {
    CMediaEventWindow window;
    StartLesson(window.Window());
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    // A result of 0 only says that the request went out; the join itself is confirmed by the event
    // "1537 1".
    ASSERT_EQ(holder->JoinChannel(L"lesson-42", 1, "token-1"), 0);
    ASSERT_TRUE(window.WaitFor("1537 1"));
    holder->ConfigVideoStream(1);

    OtherSide b;
    // Only the address matters: it stands for the view, and the render sinks are asked for
    // pictures under the same address.
    int tile = 0;
    b.engine->setupRemoteVideo(VideoCanvas(&tile, RENDER_MODE_FIT, 1));
    ASSERT_EQ(b.engine->joinChannel("token-2", "lesson-42", nullptr, 2), 0);
    ASSERT_TRUE(b.log.WaitFor("join 2"));
    EXPECT_TRUE(b.log.WaitFor("userJoined 1"));
    ASSERT_TRUE(window.WaitFor("1553 2"));
    // B gets A's low stream by default (A sends both), then the big one.
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&tile, [](const KesRtcNet::RenderRecord& record) {
        // The source must be uid 1, so the picture is known to come from the holder's side; the
        // width of 424 marks the low stream.
        return record.sourceId == 1 && record.kind == KesRtcNet::VIDEO_KIND_CAMERA && record.width == 424;
    }));

    CDeviceLogic logic;
    logic.OpenCamera(false);
    // Closing the camera reaches the other side as a mute of uid 1, and opening it as the mute
    // taken back.
    EXPECT_TRUE(b.log.WaitFor("muteVideo 1 1"));
    logic.OpenCamera(true);
    EXPECT_TRUE(b.log.WaitFor("muteVideo 1 0"));

    b.engine->leaveChannel();
    // The last number is the reason: 0 for leaving on purpose, where a dropped connection would
    // give 1.
    EXPECT_TRUE(window.WaitFor("1554 2 0"));
}

TEST_F(MediaHolderTest, AWrongTokenGivesAnErrorAndNoJoin) {
    CMediaEventWindow window;
    StartLesson(window.Window());
    // The call still returns 0, because the token is judged by the broker; the refusal comes later
    // as error 110.
    ASSERT_EQ(CMediaEngineHolder::GetInstance()->JoinChannel(L"lesson-43", 1, "not-the-token"), 0);
    EXPECT_TRUE(window.WaitFor("1539 110 invalid token"));
    // Checked after the error has arrived, so the missing join is not just a matter of looking too
    // early.
    EXPECT_EQ(window.Count("1537 1"), 0);
}

TEST_F(MediaHolderTest, CaptureScreenPicksTheTargetAndIgnoresASecondStart) {
    StartLesson(nullptr);
    CDeviceLogic logic;
    // Each case gives the rectangle sources and the two log lines they must lead to. Sizes are
    // right minus left and bottom minus top: {100, 50, 740, 530} gives 640 x 480. The target keeps
    // a size whose area is below 1280 x 720 = 921600, such as 1024 x 768 = 786432. Full HD is
    // above it and becomes 1280 x 720. So does 720 x 1280, whose area is exactly equal, and so
    // does an empty rectangle.
    struct Case {
        const char* name;
        bool byWindow;
        bool withRect;
        RECT rect;
        // The region stored beforehand; it counts when the share is neither by window nor given a
        // rectangle.
        RECT kept;
        const char* capture;
        const char* target;
    } cases[] = {
        {"window and rectangle",
         true,
         true,
         {100, 50, 740, 530},
         {0, 0, 0, 0},
         "capture window(hwnd:0, l:100, t:50, w:640, h:480)",
         "target param(w:640, h:480, bitrate:0)"},
        {"no window yet",
         true,
         false,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         "capture window(hwnd:0, l:0, t:0, w:0, h:0)",
         "target param(w:1280, h:720, bitrate:0)"},
        {"kept region",
         false,
         false,
         {0, 0, 0, 0},
         {10, 20, 1034, 788},
         "capture screen(l:10, t:20, w:1024, h:768)",
         "target param(w:1024, h:768, bitrate:0)"},
        {"full HD",
         false,
         true,
         {0, 0, 1920, 1080},
         {0, 0, 0, 0},
         "capture screen(l:0, t:0, w:1920, h:1080)",
         "target param(w:1280, h:720, bitrate:0)"},
        {"equal area",
         false,
         true,
         {0, 0, 720, 1280},
         {0, 0, 0, 0},
         "capture screen(l:0, t:0, w:720, h:1280)",
         "target param(w:1280, h:720, bitrate:0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, even when empty, because all cases share one logic object and would
        // otherwise inherit the region of the case before.
        logic.SetCaptureRect(c.kept);
        Loglane::CCaptureSink sink;
        logic.CaptureScreen(true, c.byWindow, c.withRect ? &c.rect : nullptr, nullptr);
        EXPECT_TRUE(sink.Contains(std::string("CDeviceLogic::CaptureScreen, ") + c.capture));
        EXPECT_TRUE(sink.Contains(std::string("CDeviceLogic::CaptureScreen, ") + c.target));
        ASSERT_NE(CMediaEngineHolder::GetInstance()->IsScreenSharing(), 0);
        // Cleared so that the check below sees only what the second start logs. It must log
        // nothing, as a running share makes it return early.
        sink.Clear();
        RECT other = {0, 0, 100, 100};
        logic.CaptureScreen(true, false, &other, nullptr);
        EXPECT_TRUE(sink.Lines().empty());
        // Ends the share; without this the next case's start would be ignored as a second one.
        logic.CaptureScreen(false, false, nullptr, nullptr);
        EXPECT_EQ(CMediaEngineHolder::GetInstance()->IsScreenSharing(), 0);
    }
    // The reset stops a running share and gives the power settings back.
    RECT rect = {0, 0, 800, 600};
    logic.Init();
    logic.CaptureScreen(true, false, &rect, nullptr);
    ASSERT_NE(CMediaEngineHolder::GetInstance()->IsScreenSharing(), 0);
    // Created after the start, so the restore line found below can only come from the reset.
    Loglane::CCaptureSink sink;
    logic.ResetDevices();
    EXPECT_EQ(CMediaEngineHolder::GetInstance()->IsScreenSharing(), 0);
    EXPECT_TRUE(sink.Contains("CDeviceLogic::RestorePowerSaving()"));
}

TEST_F(MediaHolderTest, TheShareReachesTheOtherAtItsTargetSizeAndTheCameraComesBack) {
    CMediaEventWindow window;
    StartLesson(window.Window());
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    ASSERT_EQ(holder->JoinChannel(L"share", 1, "token-1"), 0);
    ASSERT_TRUE(window.WaitFor("1537 1"));
    OtherSide b;
    int tile = 0;
    b.engine->setupRemoteVideo(VideoCanvas(&tile, RENDER_MODE_FIT, 1));
    ASSERT_EQ(b.engine->joinChannel("token-2", "share", nullptr, 2), 0);
    CDeviceLogic logic;
    // Larger than the target limit, so the other side must receive 1280 x 720 and not the captured
    // size.
    RECT full = {0, 0, 1920, 1080};
    logic.CaptureScreen(true, false, &full, nullptr);
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&tile, [](const KesRtcNet::RenderRecord& record) {
        return record.sourceId == 1 && record.kind == KesRtcNet::VIDEO_KIND_SCREEN && record.width == 1280 &&
               record.height == 720;
    }));
    logic.CaptureScreen(false, false, nullptr, nullptr);
    // After the stop the same view shows the camera again, in the low stream's 424 x 240: both
    // kinds of picture arrive under one uid.
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&tile, [](const KesRtcNet::RenderRecord& record) {
        return record.kind == KesRtcNet::VIDEO_KIND_CAMERA && record.width == 424 && record.height == 240;
    }));
}

TEST_F(MediaHolderTest, DevicesComeFromTheFactsFileAndTheConfigurationSelectsThem) {
    std::string facts = s_broker->Folder() + "/facts.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the engine reads it.
    std::ofstream(facts)
        << R"({"cameras":[{"id":"cam-a","name":"Front","default":true},{"id":"cam-b","name":"Back"}],
        "microphones":[{"id":"mic-1","name":"Mic"}],"speakers":[{"id":"spk-1","name":"Speaker"}]})";
    setenv("KES_MACHINE_FACTS", facts.c_str(), 1);
    std::filesystem::path log =
        std::filesystem::path(KesWin32::GetProgramPath()).parent_path() / "AgoraSDK.log";
    // A log left by an earlier run would make the existence check below pass without proof.
    std::filesystem::remove(log);

    AgoraObjectHelper helper;
    helper.InitEngine();
    EXPECT_TRUE(std::filesystem::exists(log));  // the default log beside the program
    std::shared_ptr<CConfigIni> config = std::make_shared<CConfigIni>();
    // The facts make cam-a the default, so finding cam-b selected shows that the configuration
    // decided.
    config->SetCameraId("cam-b");
    config->SetMicrophoneId("mic-1");
    config->SetSpeakerId("spk-1");
    config->SetVideoRenderType(0);
    helper.ApplyDeviceConfig(config);
    EXPECT_EQ(helper.Cameras().GetCurDeviceId(), L"cam-b");
    EXPECT_EQ(helper.Microphones().GetCurDeviceId(), L"mic-1");
    EXPECT_EQ(helper.Speakers().GetCurDeviceId(), L"spk-1");
    // Starts at 0, so the 8 expected below must have been read from the engine; the
    // configuration's render type 0 is translated to it.
    int renderType = 0;
    AParameter(CAgoraEngine::GetRtcEngine())->getInt("che.video.renderer.type", renderType);
    EXPECT_EQ(renderType, 8);

    ASSERT_EQ(helper.Cameras().GetDeviceCount(), 2);
    std::wstring name = L"untouched", id = L"untouched";
    // With two cameras the valid indexes are 0 and 1. Index 2 is refused and leaves both strings
    // as they were.
    EXPECT_FALSE(helper.Cameras().GetDevice(2, name, id));
    EXPECT_EQ(id, L"untouched");
    EXPECT_TRUE(helper.Cameras().GetDevice(1, name, id));
    EXPECT_EQ(name, L"Back");
    // An id that is not in the list is refused.
    EXPECT_FALSE(helper.Cameras().SetCurDevice(L"cam-x"));

    // The level test sends its reports to its own window meanwhile.
    CMediaEventWindow live, test;
    // The window that must get the events back when the level test ends.
    CAgoraEngine::GetInstance()->SetNotifyWnd(live.Window());
    helper.Microphones().SetRecordingTest(test.Window(), true);
    // Started twice on purpose: the second start must not remember the test window as the one to
    // go back to. The check after the stop would then find test instead of live.
    helper.Microphones().SetRecordingTest(test.Window(), true);
    EXPECT_EQ(CAgoraEngine::GetInstance()->GetNotifyWnd(), test.Window());
    EXPECT_TRUE(test.WaitFor("1544 1"));
    helper.Microphones().SetRecordingTest(nullptr, false);
    EXPECT_EQ(CAgoraEngine::GetInstance()->GetNotifyWnd(), live.Window());
    // Detached before the two windows go out of scope, since the engine object lives on.
    CAgoraEngine::GetInstance()->SetNotifyWnd(nullptr);

    // A playback test needs a file; without one nothing starts.
    helper.Speakers().TestPlayback(true, nullptr);
    EXPECT_FALSE(helper.Speakers().IsTesting());
    helper.UninitEngine();
    // After the shut-down a join fails at once with -1 and sends no request.
    EXPECT_EQ(helper.JoinChannel(L"after", 1, "token-1"), -1);
}
