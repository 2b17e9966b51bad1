// The ZEGO engine wrapper, its callbacks, stream table, media item and
// screen share: against a real broker, with a second participant of the
// test's own, events on a real window and the SDK's own log of its calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "AgoraEventMessages.h"
#include "CAppPaths.h"
#include "CCaptureSink.h"
#include "CConfigIni.h"
#include "CMediaEngineHolder.h"
#include "CRenderSinks.h"
#include "CRtcNetBroker.h"
#include "CTempFolder.h"
#include "CZegoCallBack.h"
#include "CZegoConfig.h"
#include "CZegoEngine.h"
#include "CZegoObjectHelper.h"
#include "CZegoPeer.h"
#include "CZegoScreenCapture.h"
#include "CoreAudio.h"
#include "EnvConfig.h"
#include "KesClock.h"
#include "StringHelper.h"
#include "ZegoEventWindow.h"
#include "ZegoExternalCaptureFactory.h"
#include "ZegoStreamEvent.h"

namespace {

constexpr unsigned int kZegoApp = 4001;
const char* const kSignText = "0x1F,a0,7";
const unsigned char kSign[] = {0x1f, 0xa0, 0x07};
const std::string kSmall = "KESTRIN_SMALL_STREAM_";
const std::string kLarge = "KESTRIN_LAGRE_STREAM_";

void SetRoom(const std::string& sign, const std::string& room) {
    CZegoRoomInfo info;
    info.nAppId = kZegoApp;
    info.strAppSign = sign;
    info.strUserId = info.strUserName = "7";
    info.strRoomId = room;
    info.strRoomName = "lesson";
    info.strSmallStream = kSmall + "7";
    info.strLargeStream = kLarge + "7";
    CZegoConfig::GetInstance()->Set(info);
}

// The SDK's log of this process's calls, from the moment this reader is
// made. Other test programs write into the same folder at the same time.
class CSdkLog {
public:
    CSdkLog() : m_start(Size()) {}
    std::vector<std::string> Lines() const {
        std::ifstream in(Path());
        in.seekg(static_cast<std::streamoff>(m_start));
        const std::string mine = "[" + std::to_string(getpid()) + "] ";
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(mine, 0) == 0) {
                lines.push_back(line.substr(mine.size()));
            }
        }
        return lines;
    }
    int IndexOf(const std::string& line) const {
        std::vector<std::string> lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    bool Contains(const std::string& line) const { return IndexOf(line) >= 0; }

private:
    static std::string Path() {
        return (std::filesystem::path(UnicodeToUtf8(CAppPaths::GetInstance().GetLogsDir())) /
                "zegoliveroom.log")
            .string();
    }
    static size_t Size() {
        std::error_code error;
        auto size = std::filesystem::file_size(Path(), error);
        return error ? 0 : static_cast<size_t>(size);
    }
    size_t m_start;
};

class ZegoTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_broker = new KesRtcNet::CRtcNetBroker();
        for (const char* user : {"7", "8", "9"}) {
            ASSERT_TRUE(AddZegoAccount(*s_broker, kZegoApp, user, kSign, sizeof(kSign)));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    void TearDown() override {
        CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
        holder->SetNotifyWnd(nullptr);
        CZegoEngine::GetInstance()->SetNotifyWnd(nullptr);
        holder->LeaveChannel();
        holder->UninitEngine();
        holder->CreateEngine(2);
        ZEGO::LIVEROOM::UnInitSDK();
        unsetenv("KES_MACHINE_FACTS");
        KesClock::SetScaleForTesting(1);
    }
    // The lesson's media as the session starts it, events to `window`.
    void StartLesson(const std::string& room, HWND window) {
        SetRoom(kSignText, room);
        CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
        holder->CreateEngine(1);
        holder->InitEngine();
        holder->SetNotifyWnd(window);
    }
    static std::string Password() { return ZegoSignPassword(kSign, sizeof(kSign)); }

    static KesRtcNet::CRtcNetBroker* s_broker;
    // Goes after TearDown has ended the SDK's threads: no event is posted to
    // it any more, and what waits in its queue is freed.
    CZegoEventWindow window;
};

KesRtcNet::CRtcNetBroker* ZegoTest::s_broker = nullptr;

TEST(ZegoConfigTest, AppSignIsReadPieceByPiece) {
    struct Case {
        const char* sign;
        std::vector<unsigned char> bytes;
        bool refused;
    } cases[] = {
        {"0x1F,1f", {0x1f, 0x1f}, false},
        {"1F,1f", {0x1f, 0x1f}, false},
        {"a,b,", {0x0a, 0x0b}, false},
        {"", {}, false},
        {"1ff", {0xff}, false},
        {"0X12345678", {0x78}, false},
        {"a,,b", {}, true},
        {"a,zz", {}, true},
        {"0x", {}, true},
        {",", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sign);
        CZegoRoomInfo info;
        info.strAppSign = c.sign;
        CZegoConfig::GetInstance()->Set(info);
        Loglane::CCaptureSink sink;
        int length = -1;
        const unsigned char* bytes = CZegoConfig::GetInstance()->ParseAppSign(length);
        ASSERT_EQ(length, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(bytes == nullptr, c.bytes.empty());
        if (bytes != nullptr) {
            EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + length), c.bytes);
        }
        EXPECT_EQ(!sink.Lines().empty(), c.refused);
    }
    CZegoRoomInfo copy;
    CZegoConfig::GetInstance()->CopyTo(copy);
    EXPECT_EQ(copy.nRole, 1);
}

TEST_F(ZegoTest, InitSdkCallsTheSdkInOrderAndSkipsOnlyTheInitWithoutASign) {
    for (bool online : {true, false}) {
        for (const char* sign : {kSignText, ""}) {
            SCOPED_TRACE(std::string(online ? "online " : "test ") + sign);
            InitEnvConfig(online);
            SetRoom(sign, "r-init");
            CSdkLog log;
            CZegoEngine::GetInstance()->Init();
            std::vector<std::string> expected = {
                "SetLogDir(" + UnicodeToUtf8(CAppPaths::GetInstance().GetLogsDir()) + ")",
                std::string("SetUseTestEnv(") + (online ? "1" : "0") + ")",
                "SetConfig(device_mgr_mode=1)",
                "InitSDK(4001, 3 bytes)",
                "SetUser(7, 7)",
                "SetLivePublisherCallback(set)",
                "SetLivePlayerCallback(set)",
                "SetRoomCallback(set)",
                "SetDeviceStateCallback(set)",
                "SetSoundLevelCallback(set)",
                "StartSoundLevelMonitor()",
                "EnableCamera(1, 0)",
            };
            if (sign[0] == '\0') {
                expected.erase(expected.begin() + 3);
            }
            int last = -1;
            for (const std::string& line : expected) {
                int index = log.IndexOf(line);
                EXPECT_GT(index, last) << line;
                last = index;
            }
            EXPECT_EQ(log.Contains("InitSDK(4001, 3 bytes)"), sign[0] != '\0');
            // Without an init the room login is refused: the join gives 1.
            EXPECT_EQ(CZegoObjectHelper().JoinChannel(L"ignored", 99, "ignored"), sign[0] != '\0' ? 0 : 1);
            CZegoEngine::GetInstance()->LogoutRoom();
            CZegoEngine::GetInstance()->UnInitSdk();
        }
    }
    InitEnvConfig(false);
}

TEST_F(ZegoTest, StreamTableRaisesItsEventsAndTheirRecords) {
    CZegoEngine* engine = CZegoEngine::GetInstance();
    engine->SetNotifyWnd(window.Window());
    HWND tile = reinterpret_cast<HWND>(static_cast<intptr_t>(0x40));
    const std::string s21 = kSmall + "21", l21 = kLarge + "21", both = kSmall + kLarge + "x";
    struct Step {
        const char* name;
        char op;  // a added, d deleted, v view bound
        std::string user, stream;
        std::vector<std::string> posted;
        std::string played;  // the entry's played stream after, "none": no entry
    } steps[] = {
        {"tile bound before the stream", 'v', "21", "", {"2 21"}, ""},
        {"the camera arrives", 'a', "21", s21, {"2 21"}, s21},
        {"same stream twice", 'a', "21", s21, {}, s21},
        {"second small stream replaces silently", 'a', "21", kSmall + "21b", {}, s21},
        {"sharing starts", 'a', "21", l21, {"6 21 " + l21 + " " + kSmall + "21b - -"}, l21},
        {"sharing stops",
         'd',
         "21",
         l21,
         {"6 21 " + kSmall + "21b " + l21 + " " + kSmall + "21b " + l21},
         l21},
        {"neither prefix on a known user", 'a', "21", "plain", {}, l21},
        {"user leaves",
         'd',
         "21",
         s21,
         {"4 21 " + kSmall + "21b " + l21 + " " + kSmall + "21b " + l21},
         "none"},
        {"large first makes an entry", 'a', "22", kLarge + "22", {"2 22"}, kLarge + "22"},
        {"both prefixes on a known user count as large", 'a', "22", both, {"6 22 " + both + " - - -"}, both},
        {"both prefixes deleted count as small", 'd', "22", both, {"4 22 - " + both + " - " + both}, "none"},
        {"both prefixes start an entry as small", 'a', "23", both, {"2 23"}, both},
        {"neither prefix starts an entry", 'a', "24", "plain", {"2 24"}, "plain"},
        {"deleting neither prefix changes nothing", 'd', "24", "plain", {}, "plain"},
        {"deletion for an unknown user", 'd', "25", kSmall + "25", {}, "none"},
        {"empty stream id", 'a', "26", "", {"2 26"}, ""},
    };
    int posted = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window.Clear();
        if (step.op == 'v') {
            engine->SetUserView(step.user, tile);
        } else if (step.op == 'a') {
            engine->OnStreamAdded(step.stream, step.user, "name", "room", "camera");
        } else {
            engine->OnStreamDeleted(step.stream, step.user, "name", "room", "");
        }
        // A marker after the step: everything the step posted came before.
        engine->CallBack().PostEvent(3, ++posted);
        ASSERT_TRUE(window.WaitFor("3 " + std::to_string(posted)));
        std::vector<std::string> lines = window.Lines();
        lines.pop_back();
        EXPECT_EQ(lines, step.posted);
        ZegoUserStreams entry = engine->GetUserStreams(step.user);
        EXPECT_EQ(entry.strUserId.empty() ? std::string("none") : entry.strPlayStream, step.played);
    }
    // Lookups by stream: played, small or large; none for an empty id.
    HWND view = nullptr;
    EXPECT_EQ(engine->FindUserByStream("plain", view), "24");
    EXPECT_EQ(engine->FindUserByStream("nobody", view), "");
    EXPECT_EQ(engine->FindUserByStream("", view), "");
    EXPECT_EQ(view, nullptr);
    for (const char* user : {"23", "24", "26"}) {
        engine->RemoveUser(user);
    }
}

TEST_F(ZegoTest, CallbacksTurnReportsIntoEventsAndDropReportsOfUnknownStreams) {
    SetRoom(kSignText, "r-callbacks");
    CZegoEngine* engine = CZegoEngine::GetInstance();
    engine->SetNotifyWnd(window.Window());
    engine->OnStreamAdded(kSmall + "31", "31", "", "", "");
    ASSERT_TRUE(window.WaitFor("2 31"));
    CZegoCallBack& callBack = engine->CallBack();

    ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo own{"", 100.0f};
    callBack.OnCaptureSoundLevelUpdate(&own);
    EXPECT_TRUE(window.WaitFor("12 1 7:254"));
    std::string stream = kSmall + "31";
    ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo levels[] = {
        {stream.c_str(), 50.0f}, {"unknown", 80.0f}, {stream.c_str(), 10.0f}, {stream.c_str(), 0.5f}};
    callBack.OnSoundLevelUpdate(levels, 4);
    EXPECT_TRUE(window.WaitFor("12 3 31:127 31:25 31:1"));
    callBack.OnSoundLevelUpdate(nullptr, 0);
    EXPECT_TRUE(window.WaitFor("12 0"));

    callBack.OnPublishQualityUpdate("own", 2, 15.0, 300.0);
    EXPECT_TRUE(window.WaitFor("11 0 3"));
    callBack.OnPlayQualityUpdate(stream.c_str(), 2, 15.0, 0.0);
    EXPECT_TRUE(window.WaitFor("11 31 1"));
    callBack.OnRemoteCameraStatusUpdate(stream.c_str(), 1, 0);
    EXPECT_TRUE(window.WaitFor("10 31 1"));
    callBack.OnRemoteMicStatusUpdate(stream.c_str(), 0, 0);
    EXPECT_TRUE(window.WaitFor("9 31 0"));
    callBack.OnRenderRemoteVideoFirstFrame(stream.c_str());
    EXPECT_TRUE(window.WaitFor("5 31"));
    // None of these name a stream of the table: nothing is posted.
    callBack.OnPlayQualityUpdate("unknown", 1, 15.0, 100.0);
    callBack.OnRemoteCameraStatusUpdate("unknown", 1, 0);
    callBack.OnRemoteMicStatusUpdate("unknown", 1, 0);
    callBack.OnRenderRemoteVideoFirstFrame("unknown");

    Loglane::CCaptureSink sink;
    std::string stream32 = kSmall + "32";
    ZEGO::LIVEROOM::ZegoStreamInfo listed{"32", "32", stream32.c_str(), ""};
    callBack.OnLoginRoom(52, "room", &listed, 1);
    EXPECT_TRUE(sink.Contains("OnLoginRoom ERROR: 52"));
    callBack.OnInitSDK(3);
    EXPECT_TRUE(sink.Contains("OnInitSDK ERROR: 3"));
    callBack.OnAudioDeviceStateChanged(static_cast<ZEGO::AV::AudioDeviceType>(2), nullptr, 1);
    callBack.PostEvent(3, 99);
    ASSERT_TRUE(window.WaitFor("3 99"));
    std::vector<std::string> lines = window.Lines();
    EXPECT_EQ(lines[lines.size() - 2], "5 31");  // nothing between
    EXPECT_EQ(engine->GetUserStreams("32").strUserId, "");

    // Without a window the records are freed (the leak check sees it).
    engine->SetNotifyWnd(nullptr);
    callBack.OnCaptureSoundLevelUpdate(&own);
    engine->OnStreamDeleted(kSmall + "31", "31", "", "", "");
}

TEST_F(ZegoTest, TwoParticipantsMeetAndTheTileFollowsTheOthersStreams) {
    CZegoPeer b(kZegoApp, "8", Password(), "r-e2e");
    const std::string small8 = kSmall + "8", large8 = kLarge + "8";
    b.Room().SetTrack(small8, "camera", true);
    ASSERT_TRUE(b.Join());
    b.StartSending(small8, KesRtcNet::VIDEO_KIND_CAMERA, 424, 240);

    StartLesson("r-e2e", window.Window());
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    ASSERT_EQ(holder->JoinChannel(L"ignored", 1, "ignored"), 0);
    ASSERT_TRUE(window.WaitFor("0 7")) << window.AllText();
    EXPECT_LT(window.IndexOf("2 8"), window.IndexOf("0 7"));
    EXPECT_NE(window.IndexOf("2 8"), -1);

    HWND tile = CreateTileWindow();
    holder->SetupRemoteVideo(8, tile);
    auto& sinks = KesRtcNet::CRenderSinks::Instance();
    EXPECT_TRUE(sinks.WaitFor(tile, [](const KesRtcNet::RenderRecord& record) {
        return record.sourceId == 8 && record.kind == KesRtcNet::VIDEO_KIND_CAMERA && record.width == 424 &&
               record.height == 240;
    }));
    EXPECT_TRUE(window.WaitFor("5 8"));

    // B shares: the tile switches to the large stream.
    b.Room().SetTrack(large8, "", true);
    b.Room().SetTrack(small8, "shared", true);
    b.StartSending(large8, KesRtcNet::VIDEO_KIND_SCREEN, 1280, 720);
    EXPECT_TRUE(window.WaitFor("6 8 " + large8 + " " + small8 + " - -"));
    EXPECT_TRUE(sinks.WaitFor(tile, [](const KesRtcNet::RenderRecord& record) {
        return record.sourceId == 8 && record.kind == KesRtcNet::VIDEO_KIND_SCREEN && record.width == 1280;
    }));
    // B stops: back to the camera.
    b.Room().SetTrack(large8, "", false);
    b.Room().SetTrack(small8, "camera", true);
    b.StartSending(small8, KesRtcNet::VIDEO_KIND_CAMERA, 424, 240);
    EXPECT_TRUE(window.WaitFor("6 8 " + small8 + " " + large8 + " " + small8 + " " + large8));
    EXPECT_TRUE(sinks.WaitFor(tile, [](const KesRtcNet::RenderRecord& record) {
        return record.kind == KesRtcNet::VIDEO_KIND_CAMERA && record.width == 424;
    }));

    // B's microphone and camera state from its record.
    b.Room().SetAttribute("video", "muted");
    EXPECT_TRUE(window.WaitFor("10 8 1"));

    // B leaves: both streams stop.
    CSdkLog log;
    b.StopSending();
    b.Room().Leave();
    EXPECT_TRUE(window.WaitFor("4 8 " + small8 + " " + large8 + " " + small8 + " " + large8));
    EXPECT_TRUE(log.Contains("StopPlayingStream(" + small8 + ")"));
    EXPECT_TRUE(log.Contains("StopPlayingStream(" + large8 + ")"));

    // C is cut: its will ends its streams at A. A is cut: it comes back.
    CZegoPeer c(kZegoApp, "9", Password(), "r-e2e");
    c.Room().SetTrack(kSmall + "9", "camera", true);
    ASSERT_TRUE(c.Join());
    ASSERT_TRUE(window.WaitFor("2 9"));
    ASSERT_TRUE(s_broker->Cut(ZegoUserName(kZegoApp, "9"), 60000));
    EXPECT_TRUE(window.WaitFor("4 9 " + kSmall + "9 - " + kSmall + "9 -"));
    ASSERT_TRUE(s_broker->Cut(ZegoUserName(kZegoApp, "7"), 300));
    EXPECT_TRUE(window.WaitFor("7 7"));
    DestroyWindow(tile);
}

TEST_F(ZegoTest, TheShareIsPublishedOnTheAuxiliaryChannelAndTheCameraStreamSaysSo) {
    StartLesson("r-share", window.Window());
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    ASSERT_EQ(holder->JoinChannel(L"", 0, ""), 0);
    ASSERT_TRUE(window.WaitFor("0 7"));
    HWND own = CreateTileWindow();
    holder->SetupLocalVideo(7, own);
    EXPECT_TRUE(window.WaitFor("1 0"));

    CZegoPeer b(kZegoApp, "8", Password(), "r-share");
    ASSERT_TRUE(b.Join());
    b.Want("7", kSmall + "7", kZegoApp);
    EXPECT_TRUE(b.WaitFrame(kSmall + "7", 7, KesRtcNet::VIDEO_KIND_CAMERA, 424, 240));

    CSdkLog log;
    b.Want("7", kLarge + "7", kZegoApp);
    RECT region = {700, 100, 60, 460};  // right < left: still 640 wide
    EXPECT_EQ(holder->StartScreenShare(nullptr, 5, &region, true, true, 0, 1280, 720), 1);
    EXPECT_EQ(holder->IsScreenSharing(), 1);
    EXPECT_TRUE(log.Contains("SetVideoCaptureResolution(640, 360, 1)"));
    EXPECT_TRUE(log.Contains("SetVideoBitrate(1130000, 1)"));
    EXPECT_TRUE(b.WaitFrame(kLarge + "7", 7, KesRtcNet::VIDEO_KIND_SCREEN, 1280, 720));
    EXPECT_TRUE(b.WaitTrack("7", kSmall + "7", "shared"));

    holder->StopScreenShare();
    EXPECT_EQ(holder->IsScreenSharing(), 0);
    EXPECT_TRUE(b.WaitTrack("7", kLarge + "7", "<none>"));
    EXPECT_TRUE(b.WaitTrack("7", kSmall + "7", "camera"));
    DestroyWindow(own);
}

TEST_F(ZegoTest, TheExternalDeviceDropsFramesOnceStoppedAndKeepsAnOlderDevice) {
    struct CClient : public AVE::VideoCaptureDevice::Client {
        void OnError(const char*) override {}
        void Destroy() override { ++destroyed; }
        void OnIncomingCapturedData(const char*, int length, const AVE::VideoCaptureFormat& format,
                                    unsigned long long, unsigned int) override {
            ++frames;
            lastLength = length;
            lastStride = format.strides[0];
        }
        void OnTakeSnapshot(void*) override {}
        void SetFillMode(int mode) override { fillMode = mode; }
        int frames = 0, destroyed = 0, fillMode = -1, lastLength = 0, lastStride = 0;
    } client;
    ZegoExternalCaptureFactory factory;
    auto* first = static_cast<ZegoExternalCaptureDevice*>(factory.Create("aux"));
    first->AllocateAndStart(static_cast<AVE::VideoCaptureDeviceBase::Client*>(&client));
    EXPECT_EQ(client.fillMode, 0);
    EXPECT_EQ(first->GetClient(), nullptr);  // not capturing yet

    CZegoScreenCapture capture;  // the notification as the module calls it
    ZegoScreenCaptureVideoCaptureFormat format = {4, 2, {16, 0, 0, 0}, 0, 4};
    char pixels[32] = {0};
    auto deliver = [&](CZegoScreenCapture* target) {
        CZegoScreenCapture::OnFrameAvailable(pixels, sizeof(pixels), &format, 0, 1000, target);
    };
    first->StartCapture();
    EXPECT_TRUE(factory.DeliverFrame(pixels, 32, AVE::VideoCaptureFormat(), 0, 1000));
    EXPECT_EQ(client.frames, 1);
    deliver(nullptr);  // no user data: nothing
    first->StopCapture();
    EXPECT_FALSE(factory.DeliverFrame(pixels, 32, AVE::VideoCaptureFormat(), 0, 1000));
    first->StopAndDeAllocate();
    EXPECT_EQ(client.destroyed, 1);
    EXPECT_EQ(client.frames, 1);

    // A second device without a destroy: the first one stays usable.
    auto* second = static_cast<ZegoExternalCaptureDevice*>(factory.Create("aux"));
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->IsCapturing());
    EXPECT_EQ(factory.GetDevice(), second);
    factory.Destroy(second);
    EXPECT_EQ(factory.GetDevice(), nullptr);
    deliver(&capture);  // a capture object without a factory drops it
}

TEST_F(ZegoTest, DefaultDevicesComeFromTheSystemWithComAndTheConfigurationWithout) {
    kestest::CTempFolder folder;
    std::string facts = (folder.Path() / "facts.json").string();
    std::ofstream(facts)
        << R"({"microphones":[{"id":"mic-1","name":"A"},{"id":"mic-2","name":"B","default":true}],
        "speakers":[{"id":"spk-1","name":"S","default":true},{"id":"spk-2","name":"T"}],
        "cameras":[{"id":"cam-1","name":"C"},{"id":"cam-2","name":"D"}]})";
    setenv("KES_MACHINE_FACTS", facts.c_str(), 1);
    StartLesson("r-devices", window.Window());
    std::shared_ptr<CConfigIni> config = std::make_shared<CConfigIni>();
    config->SetCameraId("cam-2");
    config->SetMicrophoneId("mic-1");
    config->SetSpeakerId("spk-2");

    {
        CSdkLog log;
        CMediaEngineHolder::GetInstance()->ApplyDeviceConfig(config);  // no COM on this thread
        EXPECT_TRUE(log.Contains("SetVideoDevice(cam-2, 0)"));
        EXPECT_TRUE(log.Contains("SetAudioDevice(0, mic-1)"));
        EXPECT_TRUE(log.Contains("SetAudioDevice(1, spk-2)"));
        EXPECT_TRUE(log.Contains("SetMicDeviceMute(mic-1, 0)"));
    }
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        CSdkLog log;
        CMediaEngineHolder::GetInstance()->ApplyDeviceConfig(config);
        CoUninitialize();
        EXPECT_TRUE(log.Contains("SetAudioDevice(0, mic-2)"));
        EXPECT_TRUE(log.Contains("SetAudioDevice(1, spk-1)"));
        EXPECT_TRUE(log.Contains("SetSpeakerDeviceMute(spk-1, 0)"));
    }
    std::wstring id, name;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(GetDefaultAudioEndpoint(1, id, name));
    EXPECT_EQ(id, L"mic-2");
    EXPECT_EQ(name, L"B");
    CoUninitialize();

    // The selected microphone goes away: the default one is selected on the
    // SDK's thread once the facts are read again.
    CSdkLog log;
    KesClock::SetScaleForTesting(20);
    std::ofstream(facts) << R"({"microphones":[{"id":"mic-2","name":"B","default":true}],
        "speakers":[{"id":"spk-1","name":"S","default":true},{"id":"spk-2","name":"T"}],
        "cameras":[{"id":"cam-1","name":"C"},{"id":"cam-2","name":"D"}]})";
    // The level reports come from the same SDK thread: each one that
    // arrives is a moment to look again.
    bool selected = false;
    for (int i = 0; i < 200 && !selected; ++i) {
        selected = log.Contains("SetAudioDevice(0, mic-2)");
        if (!selected) {
            ASSERT_TRUE(window.WaitForMore(window.Lines().size()));
        }
    }
    EXPECT_TRUE(selected);
    EXPECT_EQ(PlaySoundFile(std::filesystem::path(facts).wstring()), TRUE);
    EXPECT_EQ(CMediaEngineHolder::GetInstance()->PlayAudioFile(L"/no/such/bell.wav", false, false, 1), FALSE);
}

}  // namespace
