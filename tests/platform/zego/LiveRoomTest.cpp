// The live-room SDK against a real broker: this process's SDK is one
// participant, a room connection of the test's own the other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "CRenderSinks.h"
#include "CRtcNetBroker.h"
#include "CTempFolder.h"
#include "CZegoEventLog.h"
#include "CZegoPeer.h"
#include "KesClock.h"
#include "ZegoLiveRoom.h"

using namespace ZEGO;

namespace {

constexpr unsigned int kApp = 3001;
const unsigned char kSign[] = {0x1f, 0xa0, 0x07};

class LiveRoomTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_broker = new KesRtcNet::CRtcNetBroker();
        for (const char* user : {"6", "7", "8"}) {
            ASSERT_TRUE(AddZegoAccount(*s_broker, kApp, user, kSign, sizeof(kSign)));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    void TearDown() override {
        LIVEROOM::UnInitSDK();
        unsetenv("KES_MACHINE_FACTS");
        KesClock::SetScaleForTesting(1);
    }
    // Init, user 7, the callbacks; waits for the init's answer.
    void Start() {
        ASSERT_TRUE(LIVEROOM::InitSDK(kApp, kSign, sizeof(kSign)));
        ASSERT_TRUE(LIVEROOM::SetUser("7", "7"));
        log.Register();
        ASSERT_TRUE(log.WaitFor("init 0"));
    }
    std::string Password() const { return ZegoSignPassword(kSign, sizeof(kSign)); }

    static KesRtcNet::CRtcNetBroker* s_broker;
    // Outlives the SDK's callbacks, which TearDown ends.
    CZegoEventLog log;
};

KesRtcNet::CRtcNetBroker* LiveRoomTest::s_broker = nullptr;

TEST_F(LiveRoomTest, LoginNeedsInitAndUserAndAWrongSignIsRefused) {
    EXPECT_FALSE(LIVEROOM::LoginRoom("r0", 1, "room"));  // before InitSDK
    EXPECT_FALSE(LIVEROOM::InitSDK(kApp, nullptr, 0));
    ASSERT_TRUE(LIVEROOM::InitSDK(kApp, kSign, sizeof(kSign)));
    log.Register();  // the init's answer waits for a room callback
    EXPECT_TRUE(log.WaitFor("init 0"));

    const unsigned char wrong[] = {1, 2};
    ASSERT_TRUE(LIVEROOM::InitSDK(kApp, wrong, sizeof(wrong)));
    ASSERT_TRUE(LIVEROOM::SetUser("7", "7"));
    ASSERT_TRUE(LIVEROOM::LoginRoom("r0", 1, "room"));
    EXPECT_TRUE(log.WaitFor("login " + std::to_string(LIVEROOM::kLoginRefused) + " 0"));
    // The refused room is gone: with the right sign the login goes through.
    ASSERT_TRUE(LIVEROOM::InitSDK(kApp, kSign, sizeof(kSign)));
    ASSERT_TRUE(log.WaitFor("init 0", 3));
    EXPECT_TRUE(LIVEROOM::LoginRoom("r0", 1, "room"));
    EXPECT_TRUE(log.WaitFor("login 0 0"));
    // One room at a time. (Asked of a room that stays: a refused one can be
    // gone again before the caller's next call.)
    EXPECT_FALSE(LIVEROOM::LoginRoom("r0", 1, "room"));
}

TEST_F(LiveRoomTest, StreamsAreTracksOfPresenceAndUpdatesComeFromTheirDifferences) {
    CZegoPeer peer(kApp, "8", Password(), "r1");
    peer.Room().SetTrack("s8-small", "camera", true);  // in the record it joins with
    ASSERT_TRUE(peer.Join());

    Start();
    ASSERT_TRUE(LIVEROOM::LoginRoom("r1", 1, "room"));
    ASSERT_TRUE(log.WaitFor("login 0 1")) << log.AllText();
    EXPECT_LT(log.IndexOf("listed 8 s8-small camera"), log.IndexOf("login 0 1"));

    peer.Room().SetTrack("s8-large", "", true);
    EXPECT_TRUE(log.WaitFor("stream 2001 8 s8-large "));
    peer.Room().SetTrack("s8-small", "shared", true);  // extra text only: no update
    peer.Room().SetTrack("s8-large", "", false);
    EXPECT_TRUE(log.WaitFor("stream 2002 8 s8-large "));

    // A record whose stream list has the wrong types changes nothing.
    KesRtcNet::Account account{KesRtcNet::kServiceZego, std::to_string(kApp), "8"};
    std::string topic = KesRtcNet::RoomTopic(account, "r1", 'p', account.UserName());
    EXPECT_LT(peer.Room().Client().Publish(topic, R"({"state":"online","tracks":{"s8-small":5}})", true),
              128);
    peer.Room().SetAttribute("video", "muted");  // a valid record again
    EXPECT_TRUE(log.WaitFor("camera s8-small 1"));
    EXPECT_EQ(log.Count("stream 2002 8 s8-small shared"), 0);

    peer.Room().Leave();
    EXPECT_TRUE(log.WaitFor("stream 2002 8 s8-small shared"));
    EXPECT_EQ(log.Count("stream 2002 8 s8-large "), 1);
}

TEST_F(LiveRoomTest, CameraIsPublishedAtItsEncodeSizeAndPlayedStreamsRenderWithThePublishersId) {
    Start();
    int preview = 0, tile = 0;
    ASSERT_TRUE(LIVEROOM::SetPreviewView(&preview));
    ASSERT_TRUE(LIVEROOM::StartPreview());
    EXPECT_TRUE(log.WaitFor("firstLocal"));
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(
        &preview,
        [](const KesRtcNet::RenderRecord& record) { return record.sourceId == 7 && record.frames > 0; }));

    ASSERT_TRUE(LIVEROOM::LoginRoom("r2", 1, "room"));
    ASSERT_TRUE(log.WaitFor("login 0 0"));
    LIVEROOM::SetVideoEncodeResolution(424, 240);
    ASSERT_TRUE(LIVEROOM::StartPublishing2("", "s7-small", 0, ""));
    LIVEROOM::SetPublishStreamExtraInfo("camera");

    CZegoPeer peer(kApp, "8", Password(), "r2");
    ASSERT_TRUE(peer.Join());
    peer.Want("7", "s7-small", kApp);
    EXPECT_TRUE(peer.WaitFrame("s7-small", 7, KesRtcNet::VIDEO_KIND_CAMERA, 424, 240));

    // A stream played before it exists is received once it appears.
    ASSERT_TRUE(LIVEROOM::StartPlayingStream("s8-small", &tile));
    peer.Room().SetTrack("s8-small", "camera", true);
    ASSERT_TRUE(log.WaitFor("stream 2001 8 s8-small camera"));
    peer.StartSending("s8-small", KesRtcNet::VIDEO_KIND_CAMERA, 320, 180);
    EXPECT_TRUE(log.WaitFor("first s8-small"));
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&tile, [](const KesRtcNet::RenderRecord& record) {
        return record.sourceId == 8 && record.kind == KesRtcNet::VIDEO_KIND_CAMERA && record.width == 320;
    }));

    // Remote camera and microphone from the publisher's attributes.
    peer.Room().SetAttribute("audio", "muted");
    EXPECT_TRUE(log.WaitFor("mic s8-small 1"));
    peer.Room().SetAttribute("audio", "");
    EXPECT_TRUE(log.WaitFor("mic s8-small 0"));
    // Quality every 3 s for the own stream and the played one.
    KesClock::SetScaleForTesting(10);
    EXPECT_TRUE(log.WaitFor("publishQuality s7-small"));
    EXPECT_TRUE(log.WaitFor("playQuality s8-small data") || log.WaitFor("playQuality s8-small none"));
}

TEST_F(LiveRoomTest, DefaultDeviceQueriesHonourTheirLengthAndAReloadReportsChanges) {
    kestest::CTempFolder folder;
    std::string facts = (folder.Path() / "facts.json").string();
    std::ofstream(facts)
        << R"({"microphones":[{"id":"mic-1","name":"A"},{"id":"mic-2","name":"B","default":true}],
        "speakers":[{"id":"spk-1","name":"S"}],"cameras":[{"id":"cam-1","name":"C"}]})";
    setenv("KES_MACHINE_FACTS", facts.c_str(), 1);
    Start();

    char buffer[260] = {0};
    unsigned int length = sizeof(buffer);
    ASSERT_TRUE(LIVEROOM::GetDefaultAudioDeviceId(AV::AudioDevice_Input, buffer, &length));
    EXPECT_STREQ(buffer, "mic-2");
    EXPECT_EQ(length, 5u);
    char small[5] = {'x', 0, 0, 0, 0};
    length = sizeof(small);
    EXPECT_FALSE(LIVEROOM::GetDefaultAudioDeviceId(AV::AudioDevice_Input, small, &length));
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(length, 6u);
    length = 0;
    EXPECT_FALSE(LIVEROOM::GetDefaultVideoDeviceId(buffer, &length));
    length = sizeof(buffer);
    EXPECT_TRUE(LIVEROOM::GetDefaultVideoDeviceId(buffer, &length));
    EXPECT_STREQ(buffer, "cam-1");
    EXPECT_FALSE(LIVEROOM::SetAudioDevice(AV::AudioDevice_Input, "mic-9"));
    EXPECT_TRUE(LIVEROOM::SetAudioDevice(AV::AudioDevice_Input, "mic-1"));

    KesClock::SetScaleForTesting(20);
    std::ofstream(facts) << R"({"microphones":[{"id":"mic-2","name":"B","default":true}],
        "speakers":[{"id":"spk-1","name":"S"}],"cameras":[{"id":"cam-1","name":"C"},{"id":"cam-2","name":"D"}]})";
    EXPECT_TRUE(log.WaitFor("audioDevice 0 mic-1 1"));
    EXPECT_TRUE(log.WaitFor("videoDevice cam-2 0"));

    // Sound levels every 200 ms once the monitor runs: the own microphone
    // is present, so it has a level.
    ASSERT_TRUE(SOUNDLEVEL::StartSoundLevelMonitor());
    EXPECT_TRUE(log.WaitFor("levels"));
    LIVEROOM::SetAudioDevice(AV::AudioDevice_Input, "mic-2");
    EXPECT_TRUE(log.WaitFor("captureLevel 50"));
}

}  // namespace

// A member who advertises another's stream id (his user name sorting first)
// takes nothing: the player keeps the member it plays, and the second
// publisher is not reported for the id.
TEST_F(LiveRoomTest, ASecondMemberAdvertisingATakenStreamIdChangesNothing) {
    Start();
    ASSERT_TRUE(LIVEROOM::LoginRoom("r3", 1, "room"));
    ASSERT_TRUE(log.WaitFor("login 0 0"));
    CZegoPeer teacher(kApp, "8", Password(), "r3");
    teacher.Room().SetTrack("s8-large", "camera", true);
    ASSERT_TRUE(teacher.Join());
    ASSERT_TRUE(log.WaitFor("stream 2001 8 s8-large camera"));
    teacher.StartSending("s8-large", KesRtcNet::VIDEO_KIND_CAMERA, 320, 180);
    int tile = 0;
    ASSERT_TRUE(LIVEROOM::StartPlayingStream("s8-large", &tile));
    auto teachers = [](const KesRtcNet::RenderRecord& record) {
        return record.frames >= 8 && record.sourceId == 8 && record.width == 320;
    };
    ASSERT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&tile, teachers));

    CZegoPeer rogue(kApp, "6", Password(), "r3");
    rogue.Room().SetTrack("s8-large", "camera", true);
    rogue.Room().SetTrack("s6-small", "camera", true);
    ASSERT_TRUE(rogue.Join());
    rogue.StartSending("s8-large", KesRtcNet::VIDEO_KIND_CAMERA, 160, 90);
    // The rogue's record came in whole: its own stream is reported, the
    // taken one is not.
    ASSERT_TRUE(log.WaitFor("stream 2001 6 s6-small camera"));
    EXPECT_EQ(log.Count("stream 2001 6 s8-large camera"), 0);
    rogue.Room().SetAttribute("video", "");  // and again on a later record
    KesRtcNet::CRenderSinks::Instance().Clear(&tile);
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&tile, teachers));
    EXPECT_EQ(log.Count("stream 2001 6 s8-large camera"), 0);

    // Once the teacher no longer publishes it, the id is free again: the
    // next member to list it has it.
    teacher.StopSending();
    teacher.Room().SetTrack("s8-large", "", false);
    ASSERT_TRUE(log.WaitFor("stream 2002 8 s8-large camera"));
    rogue.Room().SetAttribute("video", "on");
    EXPECT_TRUE(log.WaitFor("stream 2001 6 s8-large camera"));
    rogue.StopSending();
}
