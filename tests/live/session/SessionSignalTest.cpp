// The session over the real broker: the enter-lesson answer starts
// signalling up to the ready report, and the reading rules' sender gate
// tells a teacher's command from a student's copy that claims the teacher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AgoraSigAccounts.h"
#include "CChildProcess.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CRtcNetBroker.h"
#include "CSignalMsgMgr.h"
#include "CWebRequestUtil.h"
#include "RestTestSupport.h"
#include "SControlCenter.h"
#include "SignalTestSupport.h"

using namespace KesRtcNet;

namespace {

// Has to equal the "appId" in the lesson answer below, as the broker accounts are registered under
// this name.
const char* const kSigApp = "sig-app";
// Too large for an int: the data center is given it as -1294967296, and the gate has to recognise
// the unsigned sender uid as the same teacher.
const uint32_t kTeacher = 3000000000u;
const uint32_t kStudent = 1002;
const uint32_t kSelf = 1001;

class SessionSignalTest : public resttest::RestFixture {
protected:
    // The accounts are added before the broker starts. Each token is "s" followed by the uid,
    // which is what Peer and the "token" in the lesson answer rely on.
    static void SetUpTestSuite() {
        RestFixture::SetUpTestSuite();
        s_broker = new CRtcNetBroker();
        for (uint32_t uid : {kTeacher, kStudent, kSelf}) {
            std::string account = std::to_string(uid);
            ASSERT_TRUE(AddAgoraSigAccount(*s_broker, kSigApp, account, "s" + account));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    // Signalling is left on the UI thread and before the base fixture is taken down, as the login
    // logic is still needed for it.
    void TearDown() override {
        if (SControlCenter::GetInstance() != nullptr) {
            m_ui.Run([] { SControlCenter::GetInstance()->GetLoginLogic()->ExitSignal(); });
        }
        RestFixture::TearDown();
    }
    // For the student this gives "0,sig-app,s1002,lesson-9"; the last part must equal the answer's
    // "roomId", or the peers would not meet the session.
    static std::string Peer(uint32_t uid) {
        std::string account = std::to_string(uid);
        return "0," + std::string(kSigApp) + ",s" + account + ",lesson-9";
    }
    // The text claims the teacher in "fromID" whoever sends it, so the two peers' messages are
    // identical and only the sender uid reported by the signalling tells them apart.
    static std::string Exit(const char* msgId) {
        return std::string("{\"opVersion\":1,\"platform\":\"win32\",\"opClientVersion\":\"1\",\"msgID\":\"") +
               msgId +
               "\",\"opType1\":\"exit\",\"opParam1\":{\"fromID\":3000000000,\"recvID\":1001,\"opType2\":"
               "\"force\"}}";
    }

    static CRtcNetBroker* s_broker;
    CUiThread m_ui;
};

CRtcNetBroker* SessionSignalTest::s_broker = nullptr;

TEST_F(SessionSignalTest, EnteredLessonSignalsAndTheGateRefusesAForgedTeacherCommand) {
    SControlCenter* center = SControlCenter::GetInstance();
    CDataCenter* data = center->GetDataCenter();
    CLoginLogic* logic = center->GetLoginLogic();
    data->SetUid(static_cast<int>(kSelf));
    data->SetTeacherUid(static_cast<int>(kTeacher));
    auto handler = std::make_shared<CRecordingHandler>();
    logic->SetSignalMsgEventHandler(handler);
    m_ui.Run([logic] { logic->GetSignalMsgMgr()->OpenCallBackWnd(); });

    // The answer is handed straight to the dispatcher, with no HTTP request. The handler and the
    // callback window are set up beforehand, so that the ready report has somewhere to arrive.
    center->GetWebResponseDispatcher()->OnGetLiveToken(
        3, "host", "/AG/getTokenV3",
        "{\"state\":1,\"data\":{\"rtc\":{\"type\":2},\"signals\":[{\"type\":0,\"appId\":\"sig-app\","
        "\"token\":\"s1001\",\"roomId\":\"lesson-9\"}]}}",
        0);
    ASSERT_TRUE(logic->IsSignalInited());
    EXPECT_EQ(0, logic->GetIdentity());
    ASSERT_TRUE(handler->lines.WaitFor("ready"));

    kestest::CChildProcess teacher;
    kestest::CChildProcess student;
    ASSERT_TRUE(teacher.Start(KES_SIGNAL_PEER, {std::to_string(kTeacher), Peer(kTeacher)}));
    ASSERT_TRUE(student.Start(KES_SIGNAL_PEER, {std::to_string(kStudent), Peer(kStudent)}));
    // Both peers must have joined before either sends.
    ASSERT_EQ(teacher.WaitLine("joined"), "joined");
    ASSERT_EQ(student.WaitLine("joined"), "joined");

    // The student's forged copy goes first, under the id the teacher uses.
    student.Command("send " + Exit("ID-1"));
    std::string forged = "msg " + std::to_string(kStudent) + " " + Exit("ID-1");
    // Both copies reach the handler unfiltered; it is ReadOpMessage that refuses one.
    ASSERT_TRUE(handler->lines.WaitFor(forged));
    teacher.Command("send " + Exit("ID-1"));
    std::string real = "msg " + std::to_string(kTeacher) + " " + Exit("ID-1");
    ASSERT_TRUE(handler->lines.WaitFor(real));

    // Each starts as the opposite of what is expected, so a read that never ran would fail the
    // checks.
    bool forgedRead = true;
    bool realRead = false;
    bool repeatRead = true;
    m_ui.Run([&] {
        CReceivedOpMsg message;
        // The order matters: the refused copy must not use up the id, the teacher's then passes,
        // and its repeat is dropped.
        forgedRead = logic->ReadOpMessage(Exit("ID-1"), kStudent, message);
        realRead = logic->ReadOpMessage(Exit("ID-1"), kTeacher, message);
        repeatRead = logic->ReadOpMessage(Exit("ID-1"), kTeacher, message);
    });
    EXPECT_FALSE(forgedRead);
    EXPECT_TRUE(realRead);
    EXPECT_FALSE(repeatRead);

    for (kestest::CChildProcess* peer : {&teacher, &student}) {
        peer->Command("quit");
        EXPECT_EQ(peer->WaitLine("bye"), "bye");
        EXPECT_EQ(peer->Finish(), 0);
    }
}

}  // namespace
