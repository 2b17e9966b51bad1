// Runs the built helper as a real process on a private window bus and a
// private broker. This test process plays the homework client (its
// "SOUIHOST" window titled "TARVO_LIVE", or a stand-in program named
// "TarvoLive.exe") and a participant of the extra channel, and watches what
// the helper publishes there.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>

#include "AgoraAccounts.h"
#include "CChildProcess.h"
#include "CRtcNetBroker.h"
#include "MultiRtcProcessSupport.h"
#include "PrivateBus.h"

namespace {

using namespace MultiRtcTest;

const std::string kProgram = KES_MULTIRTC_PROGRAM;
const std::string kHomeworkClient = KES_HOMEWORK_CLIENT;

constexpr unsigned int kHelperUid = 4321;
constexpr unsigned int kParticipantUid = 900;
const std::string kHelperToken = "helper-token-4321";
const std::string kParticipantToken = "participant-token-900";

// Codes the helper sends.
constexpr ULONG_PTR kAliveWithEngine = 1;
constexpr ULONG_PTR kAliveNoEngine = 2;
constexpr ULONG_PTR kRequestReceived = 3;

class MultiRtcProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kestest::UsePrivateBus(); }

    void SetUp() override {
        ASSERT_TRUE(m_broker.Start(true));
        ASSERT_TRUE(AddAgoraAccount(m_broker, kAppId, kHelperUid, kHelperToken));
        ASSERT_TRUE(AddAgoraAccount(m_broker, kAppId, kParticipantUid, kParticipantToken));
        m_program = m_folder.Place(kProgram, "MultiRtc");
    }

    // Starts the helper and waits for its dialog's window.
    bool StartHelper(CProgramRun& helper) {
        return StartHelperIn(helper, m_program, m_folder, m_broker.Address()) &&
               helper.WaitFor("CMultiRtcDlg::OnInitDialog()");
    }

    static HWND HelperWindow() { return FindWindowW(L"#32770", L"MultiRtc"); }

    // One command of the homework client, sent from its window.
    static LRESULT Send(HWND helper, HWND from, ULONG_PTR code, std::vector<unsigned char> bytes = {}) {
        COPYDATASTRUCT data{code, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
        return SendMessageW(helper, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                            reinterpret_cast<LPARAM>(&data));
    }

    KesRtcNet::CRtcNetBroker m_broker;
    CRunFolder m_folder;
    std::string m_program;
};

TEST_F(MultiRtcProcess, WithoutHomeworkClientEndsAtTheFirstTickHavingSentNothing) {
    CProgramRun helper;
    ASSERT_TRUE(StartHelper(helper));
    EXPECT_EQ(helper.WaitExit(), 0) << helper.AllText();
    EXPECT_EQ(helper.Count("the homework client is gone"), 1);
    EXPECT_EQ(helper.Count("SendPeerCode"), 0);
    EXPECT_EQ(helper.Count("CreateEngine"), 0);
}

TEST_F(MultiRtcProcess, SharesTheScreenRegionIntoTheChannelTheHomeworkClientNames) {
    const std::u16string channel = u"作业频道-Σ7";
    CParticipant participant(u8"作业频道-Σ7", kParticipantUid, kParticipantToken, kHelperUid);
    ASSERT_TRUE(participant.Joined());
    // What the participant had seen of the helper when each code 3 came.
    std::atomic<int> joinsSeenAtRequest[3] = {{-1}, {-1}, {-1}};
    std::atomic<int> requests{0};
    CPeerWindow peer([&](const CPeerWindow::Copy& copy) {
        if (copy.code == kRequestReceived) {
            int index = requests++;
            if (index < 3) {
                joinsSeenAtRequest[index] = participant.log.Count("userJoined 4321");
            }
        }
    });
    ASSERT_NE(peer.Window(), nullptr);

    CProgramRun helper;
    ASSERT_TRUE(StartHelper(helper));
    // Alive without an engine, once a tick, from the helper.
    ASSERT_TRUE(peer.WaitCount(kAliveNoEngine, 2));
    for (const CPeerWindow::Copy& copy : peer.Copies()) {
        EXPECT_EQ(copy.senderPid, static_cast<DWORD>(helper.Pid()));
    }
    HWND window = HelperWindow();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(Send(window, peer.Window(), 0, Utf16Le(channel, true)), 0);
    std::vector<unsigned char> token(kHelperToken.begin(), kHelperToken.end());
    token.push_back(0);
    Send(window, peer.Window(), 1, token);
    Send(window, peer.Window(), 2, Ints({kHelperUid}));
    Send(window, peer.Window(), 3, Ints({100, 1279}));

    // The engine: the heartbeat turns to code 1 and stays there; the
    // participant sees nobody yet.
    Send(window, peer.Window(), 4);
    ASSERT_TRUE(peer.WaitCount(kAliveWithEngine, 2));
    int noEngineBeats = peer.Count(kAliveNoEngine);
    EXPECT_EQ(participant.log.Count("userJoined 4321"), 0);

    // Join: code 3 reaches the client before the helper joins; then 4321
    // shares the region at the capped size, with its source id, and no
    // audio.
    Send(window, peer.Window(), 5);
    ASSERT_TRUE(peer.WaitCount(kRequestReceived, 1));
    ASSERT_TRUE(participant.log.WaitFor("userJoined 4321"));
    EXPECT_EQ(joinsSeenAtRequest[0].load(), 0);
    ASSERT_TRUE(
        participant.WaitRendered([](const KesRtcNet::RenderRecord& record) { return record.frames >= 3; }));
    KesRtcNet::RenderRecord record = participant.Rendered();
    EXPECT_EQ(record.width, 720);
    EXPECT_EQ(record.height, 960);
    EXPECT_TRUE(record.codeValid);
    EXPECT_EQ(record.sourceId, kHelperUid);
    EXPECT_EQ(record.kind, KesRtcNet::VIDEO_KIND_SCREEN);
    int volumes = participant.log.Count("volume 0");
    ASSERT_TRUE(participant.log.WaitFor("volume 0", volumes + 4));
    EXPECT_EQ(participant.log.Count("volume 0 4321"), 0);
    EXPECT_EQ(participant.log.Count("volume 4321"), 0);

    // Leave: 4321 quits; the engine stays, and so does code 1.
    Send(window, peer.Window(), 6);
    ASSERT_TRUE(participant.log.WaitFor("offline 4321 0"));
    EXPECT_EQ(peer.Count(kRequestReceived), 2);
    int beats = peer.Count(kAliveWithEngine);
    ASSERT_TRUE(peer.WaitCount(kAliveWithEngine, beats + 2));
    EXPECT_EQ(peer.Count(kAliveNoEngine), noEngineBeats);

    // A smaller region, joined again: within the cap, rounded to 640 x 440.
    Send(window, peer.Window(), 3, Ints({600, 641}));
    Send(window, peer.Window(), 5);
    ASSERT_TRUE(participant.log.WaitFor("userJoined 4321", 2));
    ASSERT_TRUE(participant.WaitRendered(
        [](const KesRtcNet::RenderRecord& record) { return record.width == 640 && record.height == 440; }));
    EXPECT_EQ(joinsSeenAtRequest[2].load(), 1);

    // The homework client goes: the helper leaves the channel and ends at
    // its next tick.
    peer.Close();
    ASSERT_TRUE(participant.log.WaitFor("offline 4321 0", 2));
    EXPECT_EQ(helper.WaitExit(), 0) << helper.AllText();
    EXPECT_EQ(helper.Count("the homework client is gone"), 1);
}

TEST_F(MultiRtcProcess, HomeworkClientWithoutItsTitleIsFoundByItsProgramName) {
    kestest::CChildProcess client;
    std::string clientProgram = m_folder.Place(kHomeworkClient, HomeworkFileName());
    ASSERT_TRUE(client.Start(clientProgram, {"--client", "Homework"}));
    std::string ready = client.WaitLine("ready ");
    ASSERT_EQ(ready, "ready " + std::to_string(client.Pid()));

    CProgramRun helper;
    ASSERT_TRUE(StartHelper(helper));
    const std::string beat = "copy 2 " + std::to_string(helper.Pid());
    ASSERT_EQ(client.WaitLine("copy "), beat);
    ASSERT_EQ(client.WaitLine("copy "), beat);

    // The client ends: so does the helper, at its next tick.
    EXPECT_EQ(client.Finish(), 0);
    EXPECT_EQ(helper.WaitExit(), 0) << helper.AllText();
}

TEST_F(MultiRtcProcess, OnlyTheHomeworkClientIsObeyedAndShortPayloadsChangeNothing) {
    CParticipant participant("room-A", kParticipantUid, kParticipantToken, kHelperUid);
    ASSERT_TRUE(participant.Joined());
    CPeerWindow peer;
    CProgramRun helper;
    ASSERT_TRUE(StartHelper(helper));
    ASSERT_TRUE(peer.WaitCount(kAliveNoEngine, 1));
    HWND window = HelperWindow();
    ASSERT_NE(window, nullptr);

    // Texts without their NUL (an odd byte after the name), then the uid and
    // the region.
    std::vector<unsigned char> name = Utf16Le(u"room-A", false);
    name.push_back('B');
    Send(window, peer.Window(), 0, name);
    Send(window, peer.Window(), 1, std::vector<unsigned char>(kHelperToken.begin(), kHelperToken.end()));
    Send(window, peer.Window(), 2, Ints({kHelperUid}));
    Send(window, peer.Window(), 3, Ints({600, 641}));

    // Another process names another channel and uid and asks for the join.
    auto sendFromAnotherProcess = [&](int code, const std::vector<unsigned char>& bytes) {
        kestest::ProcessResult result = kestest::RunProgram(
            kHomeworkClient, {"--send", std::to_string(code), Hex(bytes)}, kestest::ChangedEnvironment({}));
        EXPECT_EQ(result.output, "sent 0\n");
    };
    sendFromAnotherProcess(0, Utf16Le(u"room-B", true));
    sendFromAnotherProcess(2, Ints({777}));
    sendFromAnotherProcess(5, {});
    ASSERT_TRUE(helper.WaitFor("not the homework client: ignored", 3));

    // Payloads too short for their codes, and a code nobody knows.
    Send(window, peer.Window(), 2, {0x09, 0x03});
    Send(window, peer.Window(), 3, Ints({0}));
    Send(window, peer.Window(), 99, Ints({1, 2}));
    ASSERT_TRUE(helper.WaitFor("code 2 with 2 bytes, 4 needed: ignored"));
    ASSERT_TRUE(helper.WaitFor("code 3 with 4 bytes, 8 needed: ignored"));
    ASSERT_TRUE(helper.WaitFor("unknown code 99: ignored"));

    // The join uses what the homework client gave.
    Send(window, peer.Window(), 5);
    ASSERT_TRUE(participant.log.WaitFor("userJoined 4321"));
    ASSERT_TRUE(
        participant.WaitRendered([](const KesRtcNet::RenderRecord& record) { return record.frames >= 1; }));
    EXPECT_EQ(participant.Rendered().width, 640);
    EXPECT_EQ(participant.Rendered().height, 440);
    EXPECT_EQ(participant.log.Count("userJoined 777"), 0);
    // Only the homework client's join was a request.
    EXPECT_EQ(peer.Count(kRequestReceived), 1);
    peer.Close();
    EXPECT_EQ(helper.WaitExit(), 0) << helper.AllText();
}

TEST_F(MultiRtcProcess, JoinBeforeTheRegionSharesNoFrameAndRegionsAtTheIntLimitsShareCapped) {
    CParticipant participant("room-C", kParticipantUid, kParticipantToken, kHelperUid);
    ASSERT_TRUE(participant.Joined());
    CPeerWindow peer;
    CProgramRun helper;
    ASSERT_TRUE(StartHelper(helper));
    ASSERT_TRUE(peer.WaitCount(kAliveNoEngine, 1));
    HWND window = HelperWindow();
    ASSERT_NE(window, nullptr);
    Send(window, peer.Window(), 0, Utf16Le(u"room-C", true));
    Send(window, peer.Window(), 1, std::vector<unsigned char>(kHelperToken.begin(), kHelperToken.end()));
    Send(window, peer.Window(), 2, Ints({kHelperUid}));

    // Code 5 before code 4 and 3: the engine is made, the helper joins with
    // an empty region and shares nothing (its camera stays off too).
    Send(window, peer.Window(), 5);
    ASSERT_TRUE(participant.log.WaitFor("userJoined 4321"));
    ASSERT_TRUE(peer.WaitCount(kAliveWithEngine, 3));
    int volumes = participant.log.Count("volume 0");
    ASSERT_TRUE(participant.log.WaitFor("volume 0", volumes + 4));
    EXPECT_EQ(participant.Rendered().frames, 0u);
    EXPECT_EQ(participant.log.Count("firstDecoded 4321"), 0);

    // Top and right at the ends of a 32-bit int: the size is capped, the
    // rectangle kept within what the engine takes, and the region shared.
    Send(window, peer.Window(), 3, Ints({INT_MIN, INT_MAX}));
    Send(window, peer.Window(), 6);
    ASSERT_TRUE(participant.log.WaitFor("offline 4321 0"));
    Send(window, peer.Window(), 5);
    ASSERT_TRUE(participant.log.WaitFor("userJoined 4321", 2));
    ASSERT_TRUE(
        participant.WaitRendered([](const KesRtcNet::RenderRecord& record) { return record.frames >= 1; }));
    EXPECT_EQ(participant.Rendered().width, 720);
    EXPECT_EQ(participant.Rendered().height, 960);
    peer.Close();
    EXPECT_EQ(helper.WaitExit(), 0) << helper.AllText();
}

TEST_F(MultiRtcProcess, SecondHelperEndsAtOnceAndSendsNothing) {
    CPeerWindow peer;
    CProgramRun first;
    ASSERT_TRUE(StartHelper(first));
    ASSERT_TRUE(peer.WaitCount(kAliveNoEngine, 1));

    CProgramRun second;
    ASSERT_TRUE(StartHelperIn(second, m_program, m_folder, m_broker.Address()));
    EXPECT_EQ(second.WaitExit(), 0) << second.AllText();
    EXPECT_EQ(second.Count("another helper runs"), 1);
    EXPECT_EQ(second.Count("OnInitDialog"), 0);

    int beats = peer.Count(kAliveNoEngine);
    ASSERT_TRUE(peer.WaitCount(kAliveNoEngine, beats + 1));
    for (const CPeerWindow::Copy& copy : peer.Copies()) {
        EXPECT_EQ(copy.senderPid, static_cast<DWORD>(first.Pid()));
    }
    peer.Close();
    EXPECT_EQ(first.WaitExit(), 0) << first.AllText();
}

}  // namespace
