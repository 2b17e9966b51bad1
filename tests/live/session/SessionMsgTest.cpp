// The session's outgoing queue, handled-message registry and classroom
// envelope, with the real composition root, real threads and the sped-up
// clock.
#include <cJSON.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CAgoraUser.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "RestTestSupport.h"
#include "KesClock.h"
#include "SControlCenter.h"

namespace {

// What the sender handed on, with the clock time of each hand-over.
class CSentLog {
public:
    // The clock time is read while the lock is held, so the stored times follow the order of the
    // entries. The entry is in place before the waiters are woken, so a waiter that wakes up finds
    // it counted.
    void Add(const std::string& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.emplace_back(KesClock::NowMs(), text);
        m_changed.notify_all();
    }
    // Waits for at least `count` entries, not exactly that many, so a test that needs the exact
    // number must check the size itself. Entries recorded before the call count too, because the
    // predicate is tested first. The 20 seconds are real time, whatever scale KesClock runs at;
    // false means they ran out.
    bool Wait(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_sent.size() >= count; });
    }
    // Hands out a copy, so a test can index and loop over it without the lock while the sender may
    // still be adding.
    std::vector<std::pair<uint64_t, std::string>> Sent() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<uint64_t, std::string>> m_sent;
};

// The "opParam1" of an envelope text, printed again.
std::string ParamOf(const std::string& text) {
    // The parameter is printed without blanks and in its stored member order, so comparing the
    // result with a literal also checks the order of the members, which a comparison by key would
    // not.
    cJSON* root = cJSON_Parse(text.c_str());
    if (root == nullptr) {
        return "<unparsable>";
    }
    char* printed = cJSON_PrintUnformatted(cJSON_GetObjectItemCaseSensitive(root, "opParam1"));
    std::string result = printed != nullptr ? printed : "<none>";
    // The printed text is a buffer of its own, apart from the tree, so both have to be freed. The
    // result has already copied it.
    cJSON_free(printed);
    cJSON_Delete(root);
    return result;
}

std::string TypeOf(const std::string& text) {
    cJSON* root = cJSON_Parse(text.c_str());
    const char* word = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(root, "opType1"));
    std::string result = word != nullptr ? word : "<none>";
    cJSON_Delete(root);
    return result;
}

// The composition root against a loopback lesson service (which answers
// the quit request of Leave), with the sender's hand-overs recorded.
class SessionMsgTest : public resttest::RestFixture {
protected:
    // The scale goes back to 1 before the base fixture starts, and a test that wants a faster
    // clock sets it before it starts the message threads. The user and the teacher share uid 1234,
    // which is why the expected envelopes below carry 1234 as the sender.
    void SetUp() override {
        KesClock::SetScaleForTesting(1);
        RestFixture::SetUp();
        m_data = SControlCenter::GetInstance()->GetDataCenter();
        m_data->SetUid(1234);
        m_data->SetTeacherUid(1234);
        m_logic = SControlCenter::GetInstance()->GetLoginLogic();
        // The sink captures this fixture and writes to its log, so it may only run while the
        // fixture object exists.
        m_logic->SetMsgSinkForTesting([this](const std::string& text) { m_sent.Add(text); });
    }
    // The scale is shared by the whole process, so it is put back for the next test, after the
    // base fixture has been taken down.
    void TearDown() override {
        RestFixture::TearDown();
        KesClock::SetScaleForTesting(1);
    }
    // Release gives up the reference held by this function, so the user must not be touched
    // through this pointer afterwards. It comes last, after the state is set and the user is
    // handed to the data center.
    void AddUser(int uid, int state) {
        CAgoraUser* user = new CAgoraUser(uid, L"user", 0);
        user->SetState(state);
        m_data->AddUser(user);
        user->Release();
    }

    CDataCenter* m_data = nullptr;
    CLoginLogic* m_logic = nullptr;
    CSentLog m_sent;
};

// Five messages leave four gaps of at least 100 clock ms each, so the burst takes at least 400
// clock ms, or about 20 real ms at scale 20.
TEST_F(SessionMsgTest, BurstGoesOutInOrderSpacedByAtLeast100ClockMs) {
    KesClock::SetScaleForTesting(20);
    m_logic->StartMsgThreads();
    for (int i = 0; i < 5; ++i) {
        // The page number travels as text, so the expected parameter has it in quotes, as in
        // "opParam2":"0".
        m_logic->SendPPT("goPage", std::to_string(i).c_str());
    }
    ASSERT_TRUE(m_sent.Wait(5));
    auto sent = m_sent.Sent();
    // Wait is content with five or more, so this is what catches a sixth message. The loop below
    // may then index freely.
    ASSERT_EQ(5u, sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ("{\"opType2\":\"goPage\",\"opParam2\":\"" + std::to_string(i) + "\"}",
                  ParamOf(sent[i].second));
        if (i > 0) {
            EXPECT_GE(sent[i].first - sent[i - 1].first, 100u) << i;
        }
    }
}

// Leave has to do three things here: let the send in progress end, discard what waits behind it,
// and return without working off the spacing between messages.
TEST_F(SessionMsgTest, LeaveDropsQueuedMessagesAndJoinsThreadsAtOnce) {
    // The first send holds the sender until the session is leaving, so that
    // the rest are still queued then.
    m_logic->SetMsgSinkForTesting([this](const std::string& text) {
        // The entry is recorded before the loop starts. The other way round, Wait(1) below could
        // not succeed, since Leave is only called after it and the loop ends only once leaving
        // begins.
        m_sent.Add(text);
        while (!m_logic->IsLeaving()) {
            std::this_thread::yield();
        }
    });
    m_logic->StartMsgThreads();
    m_logic->SendCoding(true);
    // From here the sender is known to be inside the sink, so the next three messages can only
    // pile up in the queue.
    ASSERT_TRUE(m_sent.Wait(1));
    m_logic->SendCoding(false);
    m_logic->SendShareTeacher(true);
    m_logic->SendShareTeacher(false);
    resttest::CTempDataLock tempLock;
    auto start = std::chrono::steady_clock::now();
    m_logic->Leave();
    // Measured on the steady clock in real time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Only the held message counts as sent. Had Leave flushed the queue instead of dropping it,
    // there would be four.
    EXPECT_EQ(1u, m_sent.Sent().size());
    EXPECT_EQ(0u, m_logic->GetQueuedCount());
    // Nothing queues any more once leaving.
    m_logic->SendCoding(true);
    EXPECT_EQ(0u, m_logic->GetQueuedCount());
}

// At scale 100 the ten minutes of clock time, 600000 ms, pass in about six real seconds.
// CheckMsgHandled both asks and records: the first call for an id returns false and stores it,
// later ones return true until a sweep removes it.
TEST_F(SessionMsgTest, HandledIdsLiveTenMinutesFromFirstArrival) {
    KesClock::SetScaleForTesting(100);
    m_logic->StartMsgThreads();
    // The first sweep runs right after the threads start.
    EXPECT_GE(m_logic->WaitForSweeps(1, 600000), 1u);
    // Taken before the id is first recorded, so the real arrival is at this time or slightly
    // later.
    uint64_t first = KesClock::NowMs();
    EXPECT_FALSE(m_logic->CheckMsgHandled("A"));
    EXPECT_TRUE(m_logic->CheckMsgHandled("A"));
    KesClock::SleepMs(9 * 60000);
    // Seen again at 9 minutes: dropped, and its expiry stays where it was.
    EXPECT_TRUE(m_logic->CheckMsgHandled("A"));
    // Sleeps only for what is left of the ten minutes, roughly 60000 clock ms after the nine
    // already slept. Had the check at nine minutes renewed the entry, it would now live until
    // about minute nineteen and the later check would fail.
    KesClock::SleepMs(first + 600000 - KesClock::NowMs());
    // The count is read after the ten minutes are over, and the next line waits for one sweep
    // more. Without that, the latest sweep might have run before the expiry and the entry could
    // still be there.
    uint64_t sweeps = m_logic->WaitForSweeps(0, 0);
    ASSERT_GT(m_logic->WaitForSweeps(sweeps + 1, 600000), sweeps);
    // False shows that the entry is gone. The same call records the id afresh, so the next check
    // finds it again.
    EXPECT_FALSE(m_logic->CheckMsgHandled("A"));
    EXPECT_TRUE(m_logic->CheckMsgHandled("A"));
}

// Relies on the base fixture's session being a teacher's, as the row table below shows that
// SendCamera sends nothing for identities 0 and 2.
TEST_F(SessionMsgTest, CameraEnvelopeIsExact) {
    KesClock::SetScaleForTesting(100);
    m_logic->StartMsgThreads();
    m_logic->SendCamera(true, 1234);
    ASSERT_TRUE(m_sent.Wait(1));
    std::string text = m_sent.Sent()[0].second;
    // The whole text has to match, so the pattern fixes the member order, the absence of blanks
    // and that nothing is added. The id is the one variable part: upper-case hex digits in groups
    // of 8, 4, 4, 4 and 12.
    std::regex golden(
        "\\{\"opVersion\":1,\"platform\":\"win32\",\"opClientVersion\":\"1\\.0\\.0\\.1\",\"msgID\":\""
        "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\",\"opType1\":\"camera\","
        "\"opParam1\":\\{\"uID\":1234,\"opType2\":\"open\"\\}\\}");
    EXPECT_TRUE(std::regex_match(text, golden)) << text;
}

// The expected texts also fix how numbers are written: uids appear unsigned, so -1 as a receiver
// becomes 4294967295, while "practiceID" and "type" keep their sign and stay -1.
TEST_F(SessionMsgTest, EverySendOperationWritesItsMembersInOrder) {
    KesClock::SetScaleForTesting(200);
    AddUser(1234, 2);  // the sender itself
    // The smallest int, written as a subtraction because 2147483648 does not fit an int literal.
    // It appears in the envelopes as 2147483648. A request to uid 0 is expected to list just this
    // user and 7, leaving out the sender, uid 0 itself and user 8 with state 1.
    AddUser(-2147483647 - 1, 2);
    AddUser(0, 2);
    AddUser(8, 1);  // not present
    AddUser(7, 2);
    // One call and what it must produce. The identity is set just before the call: 1 is the
    // teacher, 0 a student, and 2 serves as a value that is neither.
    struct Row {
        int identity;
        std::function<void(CLoginLogic*)> send;
        const char* opType1;  // nullptr: nothing may be sent
        const char* param;
    };
    // A handle value that stands for no window; the shareApp row expects a width and height of 0
    // for it.
    const HWND gone = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7ffffff0));
    // Rows that differ only in identity show who may send: the force exit goes out for 1 and is
    // refused for 0. A request to uid 99, who was never added, is still sent, with an empty list.
    std::vector<Row> rows = {
        {0, [](CLoginLogic* l) { l->SendUpdatingMedal(-2147483647 - 1, 7); }, "medal",
         "{\"uID\":2147483648,\"opType2\":\"update\",\"opJsonParam2\":{\"medalID\":7}}"},
        {0, [](CLoginLogic* l) { l->SendGettingMedal(5, 8); }, "medal",
         "{\"uID\":5,\"opType2\":\"get\",\"opJsonParam2\":{\"medalID\":8}}"},
        {0, [](CLoginLogic* l) { l->SendUpdatingOrnament(5, 9); }, "ornament",
         "{\"uID\":5,\"opType2\":\"update\",\"opJsonParam2\":{\"ornamentID\":9}}"},
        {0, [](CLoginLogic* l) { l->SendUsingOrnament(5, 9); }, "ornament",
         "{\"uID\":5,\"opType2\":\"use\",\"opJsonParam2\":{\"ornamentID\":9}}"},
        {0, [](CLoginLogic* l) { l->SendGettingBlocks(5, 2.5, "why"); }, "blocks",
         "{\"uID\":5,\"opType2\":\"get\",\"opJsonParam2\":{\"blocks\":2.5,\"description\":\"why\"}}"},
        {0, [](CLoginLogic* l) { l->SendGivingGift(5, -1, 3); }, "gift",
         "{\"fromID\":5,\"recvID\":4294967295,\"opType2\":\"give\",\"opJsonParam2\":{\"giftID\":3}}"},
        {0, [](CLoginLogic* l) { l->SendEnlargeVideo(5); }, "enlargeVideo", "{\"fromID\":1234,\"uID\":5}"},
        {0, [](CLoginLogic* l) { l->SendUserState("online"); }, "userState",
         "{\"fromID\":1234,\"loginState\":\"online\"}"},
        {0, [](CLoginLogic* l) { l->SendUploadLog("x"); }, "typeone_uploadlog",
         "{\"opType2\":\"typetwo_uploadlog\",\"opParam2\":\"x\"}"},
        {0, [](CLoginLogic* l) { l->SendUploadLogEcho("x", 5, 6); }, "typeone_uploadlog_echopacket",
         "{\"opType2\":\"typetwo_uploadlog_echopacket\",\"recvID\":5,\"fromID\":6,\"opParam2\":\"x\"}"},
        {0, [](CLoginLogic* l) { l->SendClassExcitation("x"); }, "class_excitation",
         "{\"opType2\":\"excitationmsg\",\"opParam2\":\"x\"}"},
        {0, [](CLoginLogic* l) { l->SendExcitationEcho("x", 5, 6); }, "excitation_echopacket",
         "{\"opType2\":\"excitationmsg_echopacket\",\"recvID\":5,\"fromID\":6,\"opParam2\":\"x\"}"},
        {0, [gone](CLoginLogic* l) { l->SendShareApp(true, gone, 5); }, "shareApp",
         "{\"opType2\":\"open\",\"width\":0,\"height\":0,\"recvID\":5}"},
        {0, [](CLoginLogic* l) { l->SendPractice("p", -1, 5, true); }, "practice",
         "{\"opType2\":\"new\",\"practiceID\":-1,\"opParam2\":\"p\",\"recvID\":5}"},
        {0, [](CLoginLogic* l) { l->SendPractice("p", 3, 5, false); }, "practice",
         "{\"opType2\":\"update\",\"practiceID\":3,\"opParam2\":\"p\",\"recvID\":5}"},
        {0, [](CLoginLogic* l) { l->SendBrushResponse(true); }, "brush_response",
         "{\"opType2\":\"open\",\"uID\":1234}"},
        {1, [](CLoginLogic* l) { l->SendBrushResponse(true); }, nullptr, nullptr},
        {1, [](CLoginLogic* l) { l->SendMicrophoneResponse(false); }, "microphone_response",
         "{\"uID\":1234,\"opType2\":\"close\"}"},
        {1, [](CLoginLogic* l) { l->SendCamera(false, 5); }, "camera", "{\"uID\":5,\"opType2\":\"close\"}"},
        {0, [](CLoginLogic* l) { l->SendCamera(true, 5); }, nullptr, nullptr},
        {2, [](CLoginLogic* l) { l->SendCamera(true, 5); }, nullptr, nullptr},
        {1, [](CLoginLogic* l) { l->SendBrushRequest(true, 0); }, "brush_request",
         "{\"opType2\":\"open\",\"opParam2\":[{\"uID\":2147483648},{\"uID\":7}]}"},
        {1, [](CLoginLogic* l) { l->SendBrushRequest(false, 7); }, "brush_request",
         "{\"opType2\":\"close\",\"opParam2\":[{\"uID\":7}]}"},
        {1, [](CLoginLogic* l) { l->SendMicrophoneRequest(true, 99); }, "microphone_request",
         "{\"opType2\":\"open\",\"opParam2\":[]}"},
        {0, [](CLoginLogic* l) { l->SendMicrophoneRequest(true, 7); }, nullptr, nullptr},
        {1, [](CLoginLogic* l) { l->SendStudentShow(true, 5); }, "studentShow",
         "{\"uID\":5,\"opType2\":\"open\"}"},
        {1, [](CLoginLogic* l) { l->SendShareStudentAll(true, -1); }, "shareStudentAll",
         "{\"opType2\":\"open\",\"type\":-1}"},
        {1, [](CLoginLogic* l) { l->SendShareStudent(false, 5, 2); }, "shareStudent",
         "{\"uID\":5,\"opType2\":\"close\",\"type\":2}"},
        {1, [](CLoginLogic* l) { l->SendShareTeacher(true); }, "shareTeacher", "{\"opType2\":\"open\"}"},
        {1, [](CLoginLogic* l) { l->SendWhiteBoardSwitch(false); }, "whiteBoard", "{\"opType2\":\"close\"}"},
        {0, [](CLoginLogic* l) { l->SendWhiteBoard("draw", "d"); }, "whiteBoard",
         "{\"opType2\":\"draw\",\"opParam2\":\"d\"}"},
        {1, [](CLoginLogic* l) { l->SendPPTSwitch(true); }, "ppt", "{\"opType2\":\"open\"}"},
        {0, [](CLoginLogic* l) { l->SendPPTSwitch(true); }, nullptr, nullptr},
        {1, [](CLoginLogic* l) { l->SendCoding(true); }, "coding", "{\"opType2\":\"open\"}"},
        {1, [](CLoginLogic* l) { l->SendForceExit(5); }, "exit", "{\"recvID\":5,\"opType2\":\"force\"}"},
        {0, [](CLoginLogic* l) { l->SendForceExit(5); }, nullptr, nullptr},
        {0, [](CLoginLogic* l) { l->SendOpText("ppt", "raw"); }, "ppt", "\"raw\""},
    };
    m_logic->StartMsgThreads();
    size_t expected = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The loop does not wait for delivery, so an operation has to judge the identity during
        // the call itself; by the time its message leaves, later rows have changed it.
        m_logic->SetIdentity(rows[i].identity);
        rows[i].send(m_logic);
        // A marker after every row shows whether the row itself sent.
        m_logic->SendUserState(("row" + std::to_string(i)).c_str());
        // A sending row adds itself and its marker, a refused one the marker alone. The 37 rows
        // include 6 refused ones, which makes 31 * 2 + 6 = 68 messages. Spaced by 100 clock ms,
        // they need about 6.7 clock seconds, or some 34 real ms at scale 200.
        expected += rows[i].opType1 != nullptr ? 2 : 1;
    }
    ASSERT_TRUE(m_sent.Wait(expected));
    auto sent = m_sent.Sent();
    // Walks the log in step with the rows. If a refused row did send, its message would stand
    // where the marker is expected and fail the marker's comparison under that row's trace.
    size_t at = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        if (rows[i].opType1 != nullptr) {
            ASSERT_LT(at, sent.size());
            EXPECT_EQ(rows[i].opType1, TypeOf(sent[at].second));
            EXPECT_EQ(rows[i].param, ParamOf(sent[at].second));
            ++at;
        }
        ASSERT_LT(at, sent.size());
        EXPECT_EQ("{\"fromID\":1234,\"loginState\":\"row" + std::to_string(i) + "\"}",
                  ParamOf(sent[at].second));
        ++at;
    }
    // Two envelopes built back to back carry different ids.
    std::set<std::string> ids;
    for (const auto& entry : sent) {
        cJSON* root = cJSON_Parse(entry.second.c_str());
        // The id is copied into the set, so the tree can go right after. A set keeps equal ids
        // once, and the size check below would then come out smaller than the log.
        ids.insert(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(root, "msgID")));
        cJSON_Delete(root);
    }
    EXPECT_EQ(sent.size(), ids.size());
}

// The rows share one registry of handled ids and depend on their order, so a row cannot be moved
// or reuse an id without a look at those before it.
TEST_F(SessionMsgTest, ReadingRulesRefuseMalformedAndForgedMessages) {
    // One above the largest int, so it is stored in the data center as a negative number. The
    // teacher's rows pass only if the sender is compared as the same 32 bits, not as a signed
    // value.
    const uint32_t teacher = 2147483648u;
    m_data->SetTeacherUid(static_cast<int>(teacher));
    struct Row {
        const char* text;
        uint32_t sender;
        bool accepted;
    };
    // Versions 0 and 1 are read, while 2, 1.5, a string and a missing version are refused. "msgID"
    // may be absent but must be a string if present. For a student, the same "ppt" word is refused
    // with "open" and accepted with "goPage". M1 is refused the second time though it comes from
    // another sender, so an id counts once for all senders.
    const Row rows[] = {
        {"not json", teacher, false},
        {"[1,2]", teacher, false},
        {"{\"opVersion\":2,\"opType1\":\"ppt\",\"opParam1\":{}}", teacher, false},
        {"{\"opVersion\":\"1\",\"opType1\":\"ppt\",\"opParam1\":{}}", teacher, false},
        {"{\"opVersion\":1.5,\"opType1\":\"ppt\",\"opParam1\":{}}", teacher, false},
        {"{\"opType1\":\"ppt\",\"opParam1\":{}}", teacher, false},
        {"{\"opVersion\":1,\"opParam1\":{}}", teacher, false},
        {"{\"opVersion\":1,\"opType1\":7,\"opParam1\":{}}", teacher, false},
        {"{\"opVersion\":1,\"opType1\":\"ppt\"}", teacher, false},
        {"{\"opVersion\":1,\"msgID\":5,\"opType1\":\"ppt\",\"opParam1\":{}}", teacher, false},
        {"{\"opVersion\":0,\"opType1\":\"unknownWord\",\"opParam1\":\"t\"}", 77, true},
        // A student's forged teacher command, though "fromID" claims the teacher.
        {"{\"opVersion\":1,\"msgID\":\"E1\",\"opType1\":\"exit\",\"opParam1\":{\"fromID\":2147483648,"
         "\"opType2\":\"force\"}}",
         77, false},
        {"{\"opVersion\":1,\"msgID\":\"P1\",\"opType1\":\"ppt\",\"opParam1\":{\"opType2\":\"open\"}}", 77,
         false},
        {"{\"opVersion\":1,\"msgID\":\"P2\",\"opType1\":\"ppt\",\"opParam1\":{\"opType2\":\"goPage\"}}", 77,
         true},
        {"{\"opVersion\":1,\"msgID\":\"S1\",\"opType1\":\"shareApp\",\"opParam1\":{}}", 77, false},
        // The teacher's own copy of the refused id still passes, once.
        {"{\"opVersion\":1,\"msgID\":\"E1\",\"opType1\":\"exit\",\"opParam1\":{\"opType2\":\"force\"}}",
         teacher, true},
        {"{\"opVersion\":1,\"msgID\":\"E1\",\"opType1\":\"exit\",\"opParam1\":{\"opType2\":\"force\"}}",
         teacher, false},
        {"{\"opVersion\":1,\"msgID\":\"M1\",\"opType1\":\"medal\",\"opParam1\":{}}", 77, true},
        {"{\"opVersion\":1,\"msgID\":\"M1\",\"opType1\":\"medal\",\"opParam1\":{}}", 78, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A fresh message for each row, so a null parameter after a refusal, or a filled one after
        // success, cannot be left over from the row before.
        CReceivedOpMsg message;
        EXPECT_EQ(row.accepted, m_logic->ReadOpMessage(row.text, row.sender, message));
        if (row.accepted) {
            EXPECT_FALSE(message.GetOpType1().empty());
            EXPECT_NE(nullptr, message.GetParam());
        } else {
            EXPECT_EQ(nullptr, message.GetParam());
        }
    }

    // An id longer than any id (the clients send 36-character GUIDs) is
    // refused before the registry would keep it.
    auto withId = [](const std::string& id) {
        return "{\"opVersion\":1,\"msgID\":\"" + id + "\",\"opType1\":\"medal\",\"opParam1\":{}}";
    };
    CReceivedOpMsg message;
    // The limit is 64 characters inclusive: 64 pass and 65 are refused.
    EXPECT_TRUE(m_logic->ReadOpMessage(withId(std::string(64, 'G')), 77, message));
    EXPECT_FALSE(m_logic->ReadOpMessage(withId(std::string(65, 'H')), 77, message));
    EXPECT_FALSE(m_logic->ReadOpMessage(withId(std::string(100 * 1024, 'I')), 77, message));
    // The same message object was filled by the accepted 64-character read, so null here shows
    // that a refused read also clears what an earlier one left.
    EXPECT_EQ(nullptr, message.GetParam());
    // False means the refused id is not on record.
    EXPECT_FALSE(m_logic->CheckMsgHandled(std::string(65, 'H')));
}

}  // namespace
