// A second participant's camera through the real media stack: its tile's
// render window keeps receiving frames before a pop-out, while popped out
// and after it came back, and the tile asks for the big stream when it is
// enlarged alone.
#include "AgoraAccounts.h"
#include "CConfigIni.h"
#include "CPopupVideoViewDlg.h"
#include "CMediaEngineHolder.h"
#include "CRenderSinks.h"
#include "CRtcNetBroker.h"
#include "CAgoraEventLog.h"
#include "EnvConfig.h"
#include "IAgoraRtcEngine.h"
#include "MediaEventWindow.h"
#include "SVideoRenderWnd.h"
#include "VideoUiFixture.h"

using namespace agora::rtc;

namespace {

// Runs one lesson with two clients against a broker in the test process: the holder's engine joins
// as uid 100, a second engine as uid 12, and the frames of 12 are counted per window handle in the
// shared render sinks. The broker lives for the suite, while the holder is a singleton whose
// engine is reset after the test. The same app id has to reach the broker's accounts, the
// environment config and the second engine's context.
const char* const kApp = "video-app";

class VideoFramesTest : public videotest::VideoUiFixture {
protected:
    static void SetUpTestSuite() {
        s_broker = new KesRtcNet::CRtcNetBroker();
        // Both uids need an account before the broker starts; the tokens built here, such as
        // "token-12", are the ones passed to the join calls below.
        for (unsigned int uid : {100u, 12u}) {
            ASSERT_TRUE(AddAgoraAccount(*s_broker, kApp, uid, "token-" + std::to_string(uid)));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    void SetUp() override {
        videotest::VideoUiFixture::SetUp();
        g_EnvConfig.strRtcAppId = kApp;
    }
    // The event window is a local of the test and is already gone here, so the holder drops its
    // handle before leaving the channel. The base teardown comes last because it deletes the
    // application.
    void TearDown() override {
        CMediaEngineHolder::GetInstance()->SetNotifyWnd(nullptr);
        CMediaEngineHolder::GetInstance()->LeaveChannel();
        CMediaEngineHolder::GetInstance()->UninitEngine();
        CMediaEngineHolder::GetInstance()->CreateEngine(2);
        videotest::VideoUiFixture::TearDown();
    }
    // Reads the current count instead of waiting for one: the predicate accepts whatever record it
    // is given, and 0 is returned if it is never called.
    static uint64_t Frames(HWND view) {
        uint64_t frames = 0;
        KesRtcNet::CRenderSinks::Instance().WaitFor(
            view,
            [&](const KesRtcNet::RenderRecord& r) {
                frames = r.frames;
                return true;
            },
            1);
        return frames;
    }
    // Asks for at least three new frames from uid 12: with a count of 40 it takes 43. A width of 0
    // accepts frames of any width.
    static bool MoreFrames(HWND view, uint64_t than, int width = 0) {
        return KesRtcNet::CRenderSinks::Instance().WaitFor(view, [&](const KesRtcNet::RenderRecord& r) {
            return r.frames > than + 2 && r.sourceId == 12 && (width == 0 || r.width == width);
        });
    }

    static KesRtcNet::CRtcNetBroker* s_broker;
};

KesRtcNet::CRtcNetBroker* VideoFramesTest::s_broker = nullptr;

TEST_F(VideoFramesTest, TheStudentsFramesFollowTheTileIntoThePopOutAndBack) {
    CMediaEventWindow events;
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    holder->CreateEngine(0);
    holder->InitEngine();
    std::shared_ptr<CConfigIni> config = std::make_shared<CConfigIni>();
    holder->ApplyDeviceConfig(config);
    holder->SetNotifyWnd(events.Window());
    ASSERT_EQ(holder->JoinChannel(L"video-lesson", 100, "token-100"), 0);
    ASSERT_TRUE(events.WaitFor("1537 100"));
    holder->ConfigVideoStream(100);  // the small streams by default

    // The student's client; its engine goes before its event log.
    struct Other {
        Other() {
            engine = createAgoraRtcEngine();
            RtcEngineContext context;
            context.eventHandler = &log;
            context.appId = kApp;
            engine->initialize(context);
        }
        // Runs on a failed ASSERT too, which returns from the test body early.
        ~Other() { engine->release(); }
        CAgoraEventLog log;
        IRtcEngine* engine = nullptr;
    } side;
    IRtcEngine* other = side.engine;
    other->enableVideo();
    // Sends a small stream beside the big one; without it the tile would have no two widths to
    // tell apart.
    other->enableDualStreamMode(true);
    ASSERT_EQ(other->joinChannel("token-12", "video-lesson", nullptr, 12), 0);
    ASSERT_TRUE(events.WaitFor("1553 12"));

    MakeGrids();
    Relayout(1280, 720);
    CAgoraUser* student = User(12, 0, 1);
    student->SetSharedAppSize(640, 360);
    Assign({User(1, 1), student});
    KESTRIN::SVideoWrapWnd* tile = render->GetTiles()[1];
    // Taken once and used to the end, so the later checks prove that this very window moves and
    // keeps its frames.
    HWND view = tile->GetRenderWnd()->m_hWnd;
    ASSERT_TRUE(MoreFrames(view, 0));
    int smallWidth = 0;
    KesRtcNet::CRenderSinks::Instance().WaitFor(
        view,
        [&](const KesRtcNet::RenderRecord& r) {
            smallWidth = r.width;
            return true;
        },
        1);

    // Enlarged alone: the big stream.
    tile->SetMode(2);
    ASSERT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(
        view, [&](const KesRtcNet::RenderRecord& r) { return r.width > smallWidth; }));
    tile->SetMode(0);
    // Going back must bring new frames at the small width; the count is read first, so earlier
    // small frames cannot satisfy it.
    ASSERT_TRUE(MoreFrames(view, Frames(view), smallWidth));

    // Popped out: the same window, now in the pop-up, still drawn into.
    student->SetInPopupWnd(true);
    std::vector<CAgoraUser*> list = {student};
    // The event carries only the list; the flag set on the user decides whether its video goes out
    // or comes home, so the same list serves both ways.
    render->SendBinderEvent(5, reinterpret_cast<intptr_t>(&list), nullptr);
    ASSERT_NE(tile->GetPopupDlg(), nullptr);
    EXPECT_EQ(GetParent(view), tile->GetPopupDlg()->m_hWnd);
    ASSERT_TRUE(MoreFrames(view, Frames(view)));

    student->SetInPopupWnd(false);
    render->SendBinderEvent(5, reinterpret_cast<intptr_t>(&list), nullptr);
    EXPECT_EQ(GetParent(view), renderHost.m_hWnd);
    ASSERT_TRUE(MoreFrames(view, Frames(view)));

    other->leaveChannel();
}

}  // namespace
