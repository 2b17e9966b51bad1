// Video between two participants: the camera reaches the other's view with
// the sender's uid in the picture, stream sizes switch, the screen replaces
// the camera, and bad frames are dropped.
#include "AgoraTestSupport.h"
#include "CRenderSinks.h"
#include "CRoom.h"
#include "VideoFrames.h"

using namespace agora::rtc;
using KesRtcNet::CRenderSinks;
using KesRtcNet::RenderRecord;

namespace {

bool WaitSize(const void* view, int width, int height, int kind, uint32_t sourceId) {
    return CRenderSinks::Instance().WaitFor(view, [&](const RenderRecord& record) {
        return record.width == width && record.height == height && record.kind == kind &&
               record.sourceId == sourceId && record.codeValid;
    });
}

bool WaitMoreFrames(const void* view, uint64_t more) {
    uint64_t start = CRenderSinks::Instance().Get(view).frames;
    return CRenderSinks::Instance().WaitFor(
        view, [&](const RenderRecord& record) { return record.frames >= start + more; });
}

void StartSender(Peer& peer, bool dual) {
    peer.engine->setChannelProfile(CHANNEL_PROFILE_LIVE_BROADCASTING);
    peer.engine->setVideoProfile(23, false);
    peer.engine->enableVideo();
    peer.engine->setClientRole(CLIENT_ROLE_BROADCASTER);
    if (dual) {
        peer.engine->enableDualStreamMode(true);
        peer.engine->setParameters(
            "{\"che.video.lowBitRateStreamParameter\":{\"width\":320,\"height\":180,\"frameRate\":20,"
            "\"bitRate\":140}}");
    }
}

class CRoomEventLogStub : public KesRtcNet::IRoomEvents {};

}  // namespace

TEST_F(AgoraTest, TheCameraReachesTheOthersViewWithItsUidAndStreamTypesSwitchSizes) {
    Peer a, b;
    int localView = 0, remoteView = 0;
    StartSender(a, true);
    a.engine->setupLocalVideo(VideoCanvas(&localView, RENDER_MODE_FIT, 1));
    ASSERT_TRUE(a.Join(1, "media"));
    EXPECT_TRUE(a.log.WaitFor("firstLocal 424x240"));
    EXPECT_TRUE(WaitSize(&localView, 424, 240, KesRtcNet::VIDEO_KIND_CAMERA, 1));

    b.engine->setupRemoteVideo(VideoCanvas(&remoteView, RENDER_MODE_FIT, 1));
    ASSERT_TRUE(b.Join(2, "media"));
    EXPECT_TRUE(WaitSize(&remoteView, 424, 240, KesRtcNet::VIDEO_KIND_CAMERA, 1));
    EXPECT_TRUE(b.log.WaitFor("firstDecoded 1 424x240"));
    EXPECT_TRUE(b.log.WaitFor("firstFrame 1 424x240"));

    EXPECT_EQ(b.engine->setRemoteVideoStreamType(1, REMOTE_VIDEO_STREAM_LOW), 0);
    EXPECT_TRUE(WaitSize(&remoteView, 320, 180, KesRtcNet::VIDEO_KIND_CAMERA, 1));
    EXPECT_EQ(b.engine->setRemoteVideoStreamType(1, REMOTE_VIDEO_STREAM_HIGH), 0);
    EXPECT_TRUE(WaitSize(&remoteView, 424, 240, KesRtcNet::VIDEO_KIND_CAMERA, 1));

    // Not receiving A's video: no more frames while A's own preview goes on.
    RtcEngineParameters(b.engine).muteRemoteVideoStream(1, true);
    ASSERT_TRUE(WaitMoreFrames(&localView, 2));  // frames in flight settle
    uint64_t stopped = CRenderSinks::Instance().Get(&remoteView).frames;
    ASSERT_TRUE(WaitMoreFrames(&localView, 5));
    EXPECT_EQ(CRenderSinks::Instance().Get(&remoteView).frames, stopped);
    RtcEngineParameters(b.engine).muteRemoteVideoStream(1, false);
    EXPECT_TRUE(WaitMoreFrames(&remoteView, 2));

    // A's camera muted: B is told.
    RtcEngineParameters(a.engine).muteLocalVideoStream(true);
    EXPECT_TRUE(b.log.WaitFor("muteVideo 1 1"));
    RtcEngineParameters(a.engine).muteLocalAudioStream(true);
    EXPECT_TRUE(b.log.WaitFor("muteAudio 1 1"));
}

TEST_F(AgoraTest, TheScreenReplacesTheCameraUntilStopped) {
    Peer a, b;
    int remoteView = 0;
    StartSender(a, false);
    ASSERT_TRUE(a.Join(1, "screen"));
    b.engine->setupRemoteVideo(VideoCanvas(&remoteView, RENDER_MODE_FIT, 1));
    ASSERT_TRUE(b.Join(2, "screen"));
    ASSERT_TRUE(WaitSize(&remoteView, 424, 240, KesRtcNet::VIDEO_KIND_CAMERA, 1));

    ScreenCaptureParameters params;
    params.dimensions.width = 1280;
    params.dimensions.height = 720;
    params.frameRate = 15;
    EXPECT_EQ(a.engine->startScreenCaptureByScreenRect(Rectangle(0, 0, 1920, 1080), Rectangle(), params), 0);
    EXPECT_TRUE(WaitSize(&remoteView, 1280, 720, KesRtcNet::VIDEO_KIND_SCREEN, 1));
    // The whole desktop when no window is named.
    params.dimensions.width = 640;
    params.dimensions.height = 360;
    EXPECT_EQ(a.engine->startScreenCaptureByWindowId(nullptr, Rectangle(), params), 0);
    EXPECT_TRUE(WaitSize(&remoteView, 640, 360, KesRtcNet::VIDEO_KIND_SCREEN, 1));
    EXPECT_EQ(a.engine->stopScreenCapture(), 0);
    EXPECT_TRUE(WaitSize(&remoteView, 424, 240, KesRtcNet::VIDEO_KIND_CAMERA, 1));
}

TEST_F(AgoraTest, BadFramesAreDroppedAndCountedAndGoodOnesStillRender) {
    Peer b;
    int remoteView = 0;
    b.engine->setupRemoteVideo(VideoCanvas(&remoteView, RENDER_MODE_FIT, 3));
    ASSERT_TRUE(b.Join(2, "frames"));

    // A participant that writes its own frames.
    CRoomEventLogStub events;
    KesRtcNet::CRoom raw(KesRtcNet::Account{KesRtcNet::kServiceAgoraRtc, kAppId, "3"}, Token(3), "frames",
                         &events);
    raw.SetTrack("big", "camera", true);
    ASSERT_TRUE(raw.Join("raw"));
    ASSERT_TRUE(b.log.WaitFor("userJoined 3"));

    std::string good = KesRtcNet::EncodeFrame(KesRtcNet::DrawCameraPicture(160, 120, 3, 0), 3, 0, 1);
    ASSERT_FALSE(good.empty());
    std::string badHeader = good;
    badHeader[0] = 'X';
    std::string cut = good.substr(0, good.size() / 2);
    std::string lying = good;
    lying[13] = static_cast<char>(lying[13] + 1);  // width one more than the JPEG's
    std::string shortSize = good;
    shortSize[23] = static_cast<char>(shortSize[23] + 1);  // a JPEG size past the end
    // Frames go at most once, and B subscribes to the track only after it
    // has seen the participant: a good frame, sent until one renders, shows
    // that the subscription is in place. Each is given long enough to render
    // that no earlier one still arrives after the count below is taken.
    bool subscribed = false;
    for (int attempt = 0; attempt < 8 && !subscribed; ++attempt) {
        ASSERT_TRUE(raw.Client().WaitConnected(5000));
        raw.SendTrackData("big", good.data(), good.size());
        subscribed = CRenderSinks::Instance().WaitFor(
            &remoteView, [](const RenderRecord& record) { return record.frames > 0; }, 5);
    }
    ASSERT_TRUE(subscribed);
    ASSERT_TRUE(WaitSize(&remoteView, 160, 120, KesRtcNet::VIDEO_KIND_CAMERA, 3));
    uint64_t rendered = CRenderSinks::Instance().Get(&remoteView).frames;

    uint64_t badBefore = CRenderSinks::Instance().BadFrames();
    for (const std::string* frame : {&badHeader, &cut, &lying, &shortSize}) {
        ASSERT_TRUE(raw.Client().WaitConnected(5000));
        raw.SendTrackData("big", frame->data(), frame->size());
        ASSERT_TRUE(CRenderSinks::Instance().WaitBadFramesAbove(badBefore));
        badBefore = CRenderSinks::Instance().BadFrames();
    }
    EXPECT_EQ(CRenderSinks::Instance().Get(&remoteView).frames, rendered);
    // A good frame still renders; it goes at most once, so it is sent again
    // until one arrives.
    bool renderedAgain = false;
    for (int attempt = 0; attempt < 20 && !renderedAgain; ++attempt) {
        ASSERT_TRUE(raw.Client().WaitConnected(5000));
        raw.SendTrackData("big", good.data(), good.size());
        renderedAgain = CRenderSinks::Instance().WaitFor(
            &remoteView, [&](const RenderRecord& record) { return record.frames > rendered; }, 1);
    }
    EXPECT_TRUE(renderedAgain);
    raw.Leave();
}
