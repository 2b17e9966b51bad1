// The media participant that the media stand-ins share, over a real
// mosquitto: the device diff and its tick, the graded round trip, presence
// as joined, updated and left, published records sent only when they
// change, the level tick heard by the others, wanted tracks decoded and
// switched off, and the events of a room that was left dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>

#include "CBrokerSuite.h"
#include "CEventLines.h"
#include "CMediaParticipant.h"
#include "CRtcNetBroker.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "RtcNetNames.h"

using namespace KesRtcNet;

namespace {

Account MediaAccountOf(const std::string& uid) {
    return Account{kServiceZego, "media", uid};
}

class CParticipantLines : public IMediaParticipantEvents, public kestest::CEventLines {
public:
    void OnJoined(bool again) override { Add(again ? "joined again" : "joined"); }
    void OnRefused(int reasonCode) override { Add("refused " + std::to_string(reasonCode)); }
    void OnInterrupted() override { Add("interrupted"); }
    void OnMemberJoined(const Member& member) override { Add("member joined " + member.account.account); }
    void OnMemberUpdated(const Member&, const Member& now) override {
        std::string line = "member updated " + now.account.account;
        for (const auto& [key, value] : now.attributes) {
            line += " " + key + "=" + value;
        }
        for (const auto& [track, extra] : now.tracks) {
            line += " track " + track + ":" + extra;
        }
        Add(line);
    }
    void OnMemberLeft(const Member& member, bool dropped) override {
        Add("member left " + member.account.account + (dropped ? " dropped" : " quit"));
    }
    void OnRemoteFrame(const std::string& stream, const DecodedFrame& frame) override {
        Add("frame " + stream + " " + std::to_string(frame.sourceId));
    }
    void OnSourceFrame(const std::string& track, const std::string& frame) override {
        if (participant != nullptr) {
            participant->SendTrackData(track, frame.data(), frame.size());
        }
    }
    void OnDevicesChanged(const std::vector<DeviceChange>& changes) override {
        for (const DeviceChange& change : changes) {
            const char* kind = change.kind == EDeviceKind::kCamera       ? "camera"
                               : change.kind == EDeviceKind::kMicrophone ? "microphone"
                                                                         : "speaker";
            Add(std::string("device ") + kind + " " + change.id + (change.added ? " added" : " removed"));
        }
    }
    // Each tick also writes down the levels heard, so a test waits on lines.
    int OnLevelTick() override {
        if (participant != nullptr) {
            for (const auto& [userName, level] : participant->Levels(600)) {
                Add("heard " + userName + " " + std::to_string(level));
            }
        }
        return ownLevel;
    }

    std::atomic<int> ownLevel{-1};
    CMediaParticipant* participant = nullptr;
};

// A participant on a loop of its own.
struct Peer {
    explicit Peer(ParticipantConfig config = ParticipantConfig())
        : participant(std::make_unique<CMediaParticipant>(loop, &lines, std::move(config))) {
        lines.participant = participant.get();
    }
    ~Peer() {
        participant->Stop();
        loop.Stop();
        lines.participant = nullptr;
    }
    bool Join(const std::string& uid, const std::string& room) {
        return participant->Open(MediaAccountOf(uid), "sign-" + uid, room) &&
               participant->Enter("user " + uid);
    }

    CParticipantLines lines;
    CTaskLoop loop;
    std::unique_ptr<CMediaParticipant> participant;
};

class MediaParticipantTest : public kestest::CBrokerSuite<MediaParticipantTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (const char* uid : {"1", "2", "3"}) {
            broker.AddAccount(MediaAccountOf(uid).UserName(), std::string("sign-") + uid);
        }
    }

protected:
    void TearDown() override {
        KesClock::SetScaleForTesting(1);
        unsetenv("KES_MACHINE_FACTS");
    }
};

MachineFacts::Device Device(const std::string& id) {
    MachineFacts::Device device;
    device.id = id;
    return device;
}

}  // namespace

TEST(DeviceDiffTest, ReportsAddedAndRemovedDevicesOfEachKindById) {
    MachineFacts::Devices before, now;
    before.cameras = {Device("cam-a"), Device("cam-b")};
    before.microphones = {Device("mic-a")};
    now.cameras = {Device("cam-b"), Device("cam-c")};
    now.microphones = {Device("mic-a")};
    now.speakers = {Device("spk-a")};
    std::vector<DeviceChange> changes = DiffDevices(before, now);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].kind == EDeviceKind::kCamera && changes[0].id == "cam-c" && changes[0].added);
    EXPECT_TRUE(changes[1].kind == EDeviceKind::kCamera && changes[1].id == "cam-a" && !changes[1].added);
    EXPECT_TRUE(changes[2].kind == EDeviceKind::kSpeaker && changes[2].id == "spk-a" && changes[2].added);
    EXPECT_TRUE(DiffDevices(now, now).empty());
}

TEST(QualityGradeTest, TheFirstBoundAboveTheRoundTripGivesTheGrade) {
    QualityGrades grades{{{50, 1}, {100, 2}, {200, 3}}, 5, 6};
    struct {
        int roundTrip, grade;
    } cases[] = {{-1, 6}, {0, 1}, {49, 1}, {50, 2}, {199, 3}, {200, 5}, {100000, 5}};
    for (auto [roundTrip, grade] : cases) {
        EXPECT_EQ(grades.Grade(roundTrip), grade) << roundTrip;
    }
}

TEST_F(MediaParticipantTest, TheRoundTripIsMeasuredToTheBrokerAndIsDownWithoutOne) {
    ParticipantConfig config;
    config.grades = QualityGrades{{{50, 0}}, 2, 3};
    Peer peer(config);
    EXPECT_GE(BrokerRoundTripMs(), 0);
    EXPECT_EQ(peer.participant->Quality(), 0);  // loopback
    // A port where nobody listens: the handshake is refused.
    std::string saved = getenv("KES_RTCNET_ADDRESS");
    setenv("KES_RTCNET_ADDRESS", "127.0.0.1:1", 1);
    EXPECT_EQ(BrokerRoundTripMs(), -1);
    EXPECT_EQ(peer.participant->Quality(), 3);
    setenv("KES_RTCNET_ADDRESS", saved.c_str(), 1);
}

TEST_F(MediaParticipantTest, TheDeviceTickReportsWhatChangedInTheFactsFile) {
    kestest::CTempFolder folder;
    std::string path = (folder.Path() / "facts.json").string();
    auto write = [&path](const std::string& json) {
        std::ofstream out(path, std::ios::trunc);
        out << json;
    };
    write(R"({"cameras": [{"id": "cam-1"}], "microphones": [{"id": "mic-1"}], "speakers": []})");
    setenv("KES_MACHINE_FACTS", path.c_str(), 1);
    KesClock::SetScaleForTesting(50);
    Peer peer;
    peer.participant->Start();
    write(
        R"({"cameras": [{"id": "cam-1"}, {"id": "cam-2"}], "microphones": [], "speakers": [{"id": "spk-1"}]})");
    ASSERT_TRUE(peer.lines.WaitFor("device speaker spk-1 added")) << peer.lines.AllText();
    std::vector<std::string> lines = peer.lines.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "device camera cam-2 added");
    EXPECT_EQ(lines[1], "device microphone mic-1 removed");
    // Reported once: the next tick reads the same file.
    peer.participant->CheckDevicesForTesting();
    EXPECT_EQ(peer.lines.Lines().size(), 3u);
}

TEST_F(MediaParticipantTest, PresenceBecomesJoinedUpdatedAndLeftAndAnUnchangedRecordIsNotSentAgain) {
    Peer one, two;
    ASSERT_TRUE(one.Join("1", "presence"));
    ASSERT_TRUE(one.lines.WaitFor("joined"));
    ASSERT_TRUE(two.Join("2", "presence"));
    ASSERT_TRUE(two.lines.WaitFor("joined"));
    // One was in before two's snapshot completed.
    EXPECT_LT(two.lines.IndexOf("member joined 1"), two.lines.IndexOf("joined"));
    ASSERT_TRUE(one.lines.WaitFor("member joined 2"));
    EXPECT_EQ(one.participant->Members().count(MediaAccountOf("2").UserName()), 1u);

    two.participant->SetAttribute("video", "muted");
    two.participant->SetAttribute("video", "muted");
    two.participant->SetTrack("main", "camera", true);
    two.participant->SetTrack("main", "camera", true);
    two.participant->SetTrack("gone", "", false);
    ASSERT_TRUE(one.lines.WaitFor("member updated 2 video=muted track main:camera"));
    EXPECT_EQ(one.lines.CountPrefix("member updated 2"), 2) << one.lines.AllText();

    two.participant->Leave();
    ASSERT_TRUE(one.lines.WaitFor("member left 2 quit"));
    EXPECT_TRUE(one.participant->Members().empty());
    EXPECT_FALSE(two.participant->InRoom());
    EXPECT_EQ(two.participant->RoomGeneration(), 0u);
}

TEST_F(MediaParticipantTest, LeavingByGenerationLeavesOnlyThatRoom) {
    Peer peer;
    ASSERT_TRUE(peer.Join("1", "first"));
    ASSERT_TRUE(peer.lines.WaitFor("joined"));
    uint64_t first = peer.participant->RoomGeneration();
    EXPECT_FALSE(peer.participant->Open(MediaAccountOf("1"), "sign-1", "second"));  // one room at a time
    peer.participant->Leave();
    ASSERT_TRUE(peer.Join("1", "second"));
    ASSERT_TRUE(peer.lines.WaitFor("joined", 2));
    peer.participant->Leave(first);  // a late leave of the first room
    EXPECT_TRUE(peer.participant->InRoom());
    EXPECT_NE(peer.participant->RoomGeneration(), first);
}

TEST_F(MediaParticipantTest, TheLevelTickIsHeardByTheOthersAndClippedToTheirScale) {
    KesClock::SetScaleForTesting(5);
    ParticipantConfig scale100;
    scale100.maxLevel = 100;
    Peer one, two(scale100);
    one.participant->Start();
    two.participant->Start();
    one.lines.ownLevel = 180;
    ASSERT_TRUE(two.Join("2", "levels"));
    ASSERT_TRUE(two.lines.WaitFor("joined"));
    ASSERT_TRUE(one.Join("1", "levels"));
    ASSERT_TRUE(two.lines.WaitFor("member joined 1"));
    std::string who = MediaAccountOf("1").UserName();
    ASSERT_TRUE(two.lines.WaitFor("heard " + who + " 100")) << two.lines.AllText();
    EXPECT_EQ(two.lines.CountPrefix("heard " + who + " 180"), 0);
    // One does not hear itself, and two sends nothing (its level is -1).
    EXPECT_EQ(one.lines.CountPrefix("heard "), 0);
}

TEST_F(MediaParticipantTest, AWantedTrackIsDecodedUnderItsStreamKeyAndStopsWhenNoLongerWanted) {
    Peer sender, receiver;
    ASSERT_TRUE(receiver.Join("2", "video"));
    ASSERT_TRUE(receiver.lines.WaitFor("joined"));
    ASSERT_TRUE(sender.Join("1", "video"));
    ASSERT_TRUE(sender.lines.WaitFor("joined"));
    VideoSourceConfig config;
    config.sourceId = 4242;
    config.fps = 30;
    config.tracks.push_back({"big", 160, 120});
    EXPECT_EQ(sender.participant->UpdateSource(&config), CMediaParticipant::ESourceChange::kStarted);
    EXPECT_EQ(sender.participant->UpdateSource(&config), CMediaParticipant::ESourceChange::kNone);
    sender.participant->SetTrack("big", "camera", true);

    receiver.participant->Want({{"one-big", {MediaAccountOf("1").UserName(), "big"}}});
    ASSERT_TRUE(receiver.lines.WaitFor("frame one-big 4242", 3)) << receiver.lines.AllText();
    EXPECT_GT(receiver.participant->TakeReceivedBytes()["one-big"], 0u);

    receiver.participant->Want({});
    // A decoded frame is reported only while wanted: after the switch, and
    // a round trip of the loop, none comes under the old key.
    int seen = receiver.lines.Count("frame one-big 4242");
    receiver.participant->Want({{"again", {MediaAccountOf("1").UserName(), "big"}}});
    ASSERT_TRUE(receiver.lines.WaitFor("frame again 4242")) << receiver.lines.AllText();
    EXPECT_LE(receiver.lines.Count("frame one-big 4242"), seen + 1);

    config.fps = 15;
    EXPECT_EQ(sender.participant->UpdateSource(&config), CMediaParticipant::ESourceChange::kReplaced);
    EXPECT_EQ(sender.participant->UpdateSource(nullptr), CMediaParticipant::ESourceChange::kStopped);
    EXPECT_FALSE(sender.participant->SourceRunning());
}
