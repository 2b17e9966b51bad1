// The IM SDK through its wrapper, loaded by name, over a real broker: team
// messages with the sender the broker vouches for, chat rooms entered with
// the data the entry request issued, and a clean-up that leaves no thread.
// The login life cycle common to every SDK (a refused token, a login
// elsewhere, a lost network) is tested once for all of them in
// tests/platform/rtcnet.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CBrokerSuite.h"
#include "CClient.h"
#include "CEventLines.h"
#include "CRoom.h"
#include "NimAccounts.h"
#include "NimJson.h"
#include "NimSdk.h"

using namespace KesRtcNet;

namespace {

const char* const kApp = "nim-app";

using CLines = kestest::CEventLines;

int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// Whether the process is back to `count` threads within a bound. A joined
// thread's task can outlive the join for a moment (the kernel wakes the
// joiner before it takes the task out of the process), and nothing tells
// when it is gone: the count is read again until it matches.
bool ThreadCountReturnsTo(int count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class CQuietEvents : public IClientEvents {};

class CRoomPeer : public IRoomEvents {
public:
    CRoomPeer(const std::string& account, const std::string& token, const std::string& room)
        : room(Account{kServiceNim, kApp, account}, token, room, this) {}
    void OnRoomJoined(bool) override { log.Add("peerJoined"); }
    void OnRoomMessage(const Account& sender, const std::string& text) override {
        log.Add("peerGot " + sender.account + " " + text);
    }
    CLines log;
    CRoom room;
};

class NimTest : public kestest::CBrokerSuite<NimTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (const char* account : {"1001", "1002"}) {
            ASSERT_TRUE(AddNimAccount(broker, kApp, account, std::string("t") + account));
        }
    }

protected:
    void SetUp() override {
        m_threads = ThreadCount();
        nim::SDKConfig config;
        config.database_encrypt_key_ = "key";
        ASSERT_TRUE(nim::Client::Init(kApp, s_broker->Folder() + "/nim-data", "", config));
        ASSERT_TRUE(nim_chatroom::ChatRoom::Init(""));
        ASSERT_TRUE(nim_http::Init());
        nim::Client::RegKickoutCb(
            [this](const nim::KickoutRes& r) { log.Add("kick " + std::to_string(r.kick_reason_)); });
        nim::Client::RegDisconnectCb([this] { log.Add("disconnect"); });
        nim::Client::RegAutoReloginCb([this](const nim::LoginRes& r) {
            log.Add("relogin " + std::to_string(r.res_code_) + " " + std::to_string(r.login_step_) +
                    (r.retrying_ ? " retrying" : ""));
        });
        nim::Talk::RegReceiveCb([this](const nim::IMMessage& m) {
            log.Add("team " + m.receiver_accid_ + " " + m.sender_accid_ + " " + std::to_string(m.feature_) +
                    " " + m.content_);
        });
        nim::Talk::RegAckCb(
            [this](const nim::SendMessageArc& a) { log.Add("ack " + std::to_string(a.rescode_)); });
        nim_chatroom::ChatRoom::RegEnterCb([this](int64_t room, int step, int code,
                                                  const nim_chatroom::ChatRoomInfo&,
                                                  const nim_chatroom::ChatRoomMemberInfo&) {
            log.Add("enter " + std::to_string(room) + " " + std::to_string(step) + " " +
                    std::to_string(code));
        });
        nim_chatroom::ChatRoom::RegReceiveMsgCb([this](int64_t room, const nim_chatroom::ChatRoomMessage& m) {
            log.Add("room " + std::to_string(room) + " " + m.from_id_ + " " + m.msg_attach_ + "|" +
                    m.msg_body_);
        });
        nim_chatroom::ChatRoom::RegSendMsgAckCb(
            [this](int64_t room, int code, const nim_chatroom::ChatRoomMessage&) {
                log.Add("roomAck " + std::to_string(room) + " " + std::to_string(code));
            });
    }
    void TearDown() override {
        nim::Client::Logout(nim::kNIMLogoutAppExit,
                            [this](int code) { log.Add("logout " + std::to_string(code)); });
        EXPECT_TRUE(log.WaitFor("logout 200"));
        // Cleared callbacks first: none of them runs once these return.
        nim::Client::RegKickoutCb(nullptr);
        nim::Client::RegDisconnectCb(nullptr);
        nim::Client::RegAutoReloginCb(nullptr);
        nim::Talk::RegReceiveCb(nullptr);
        nim::Talk::RegAckCb(nullptr);
        nim_chatroom::ChatRoom::RegEnterCb(nullptr);
        nim_chatroom::ChatRoom::RegReceiveMsgCb(nullptr);
        nim_chatroom::ChatRoom::RegSendMsgAckCb(nullptr);
        nim_http::Uninit();
        nim_chatroom::ChatRoom::Cleanup();
        nim::Client::Cleanup();
        EXPECT_TRUE(ThreadCountReturnsTo(m_threads)) << ThreadCount() << " threads, not " << m_threads;
    }
    void Login(const std::string& account, const std::string& token) {
        ASSERT_TRUE(nim::Client::Login(kApp, account, token, [this](const nim::LoginRes& r) {
            log.Add("login " + std::to_string(r.res_code_) + " " + std::to_string(r.login_step_));
        }));
    }

    CLines log;
    int m_threads = 0;
};

}  // namespace

TEST_F(NimTest, TeamMessagesCarryTheSenderTheBrokerVouchesFor) {
    Login("1001", "t1001");
    ASSERT_TRUE(log.WaitFor("login 200 3"));
    CQuietEvents quiet;
    CClient peer(ClientConfig{NimUserName(kApp, "1002"), "t1002", "", "", true, "", false}, &quiet);
    ASSERT_TRUE(peer.Open());
    ASSERT_TRUE(peer.WaitConnected(10000));
    std::string topic =
        RoomTopic(Account{kServiceNim, kApp, "1002"}, "team-77", kTeamMessageKind, NimUserName(kApp, "1002"));
    ASSERT_LT(peer.Publish(topic, "{\"msg_body\":\"{\\\"fromID\\\":\\\"1001\\\"}\",\"feature\":0}", false),
              128);
    EXPECT_TRUE(log.WaitFor("team 77 1002 0 {\"fromID\":\"1001\"}"));
    // Not in the SDK's format: logged and dropped; the next one comes.
    ASSERT_LT(peer.Publish(topic, "not json", false), 128);
    ASSERT_LT(peer.Publish(topic, "{\"msg_body\":\"leave\",\"feature\":1}", false), 128);
    EXPECT_TRUE(log.WaitFor("team 77 1002 1 leave"));

    nim::Talk::SendMsg(nim::Talk::CreateTextMessage("77", nim::kNIMSessionTypeTeam, nim::Tool::GetUuid(),
                                                    "mine", nim::MessageSetting()));
    EXPECT_TRUE(log.WaitFor("ack 200"));
    EXPECT_TRUE(log.WaitFor("team 77 1001 0 mine"));

    // A text far above any message is refused on the way out and dropped on
    // the way in; the next one comes.
    nim::Talk::SendMsg(nim::Talk::CreateTextMessage("77", nim::kNIMSessionTypeTeam, nim::Tool::GetUuid(),
                                                    std::string(kMaxTextBytes, 'x'), nim::MessageSetting()));
    EXPECT_TRUE(log.WaitFor("ack 414"));
    ASSERT_LT(
        peer.Publish(topic, "{\"msg_body\":\"" + std::string(1024 * 1024, 'y') + "\",\"feature\":0}", false),
        128);
    ASSERT_LT(peer.Publish(topic, "{\"msg_body\":\"after\",\"feature\":0}", false), 128);
    EXPECT_TRUE(log.WaitFor("team 77 1002 0 after"));
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("xxxx"), std::string::npos);
        EXPECT_EQ(line.find("yyyy"), std::string::npos);
    }
    peer.Close();
}

TEST_F(NimTest, ChatRoomsAreEnteredWithIssuedDataOnly) {
    Login("1001", "t1001");
    ASSERT_TRUE(log.WaitFor("login 200 3"));
    nim::PluginIn::ChatRoomRequestEnterAsync(
        0, [this](int code, const std::string&) { log.Add("request0 " + std::to_string(code)); });
    EXPECT_TRUE(log.WaitFor("request0 404"));
    nim_chatroom::ChatRoom::Enter(0, "");
    EXPECT_TRUE(log.WaitFor("enter 0 1 403"));
    nim_chatroom::ChatRoom::Enter(55,
                                  "{\"room\":\"55\",\"accid\":\"1001\",\"token\":\"t1001\",\"nonce\":\"x\"}");
    EXPECT_TRUE(log.WaitFor("enter 55 1 403"));

    nim::PluginIn::ChatRoomRequestEnterAsync(55, [this](int code, const std::string& data) {
        log.Add("request55 " + std::to_string(code));
        nim_chatroom::ChatRoom::Enter(55, data);
    });
    ASSERT_TRUE(log.WaitFor("enter 55 5 200"));
    CRoomPeer peer("1002", "t1002", "room-55");
    ASSERT_TRUE(peer.room.Join("1002"));
    ASSERT_TRUE(peer.log.WaitFor("peerJoined"));
    ASSERT_LT(peer.room.SendMessage("{\"msg_type\":0,\"msg_attach\":\"\",\"body\":\"hi\"}"), 128);
    EXPECT_TRUE(log.WaitFor("room 55 1002 |hi"));
    nim_chatroom::ChatRoom::SendMsg(
        55, nim_chatroom::ChatRoom::CreateRoomMessage(0, nim::Tool::GetUuid(), "", "back",
                                                      nim_chatroom::ChatRoomMessageSetting()));
    EXPECT_TRUE(log.WaitFor("roomAck 55 200"));
    EXPECT_TRUE(log.WaitFor("room 55 1001 |back"));
    peer.room.Leave();
}

// The texts handed to the SDK are written as cJSON prints them (escapes
// included), and carry whole numbers as their digits, exact beyond a
// double's 15 printed digits.
TEST(NimTextTest, MessagesAreWrittenAsCJsonPrintsThemWithWholeNumbersExact) {
    for (const std::string& body :
         {std::string(""), std::string("plain"), std::string("a \"quote\" and \\"), std::string("\b\f\n\r\t"),
          std::string("\x01\x1f\x7f"), std::string("caf\xc3\xa9 \xe2\x82\xac / \xff"),
          std::string("cut\0here", 8)}) {
        SCOPED_TRACE(body);
        std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_CreateObject(), &cJSON_Delete);
        cJSON_AddStringToObject(root.get(), "to_id", "77");
        cJSON_AddNumberToObject(root.get(), "to_type", 1);
        cJSON_AddStringToObject(root.get(), "client_msg_id", "id-1");
        cJSON_AddNumberToObject(root.get(), "msg_type", 0);
        cJSON_AddStringToObject(root.get(), "msg_body", body.c_str());
        cJSON_AddNumberToObject(root.get(), "time", 1765000000123.0);
        char* printed = cJSON_PrintUnformatted(root.get());
        EXPECT_EQ(nim::Talk::CreateTextMessage("77", nim::kNIMSessionTypeTeam, "id-1", body,
                                               nim::MessageSetting(), 1765000000123),
                  printed);
        cJSON_free(printed);
    }
    EXPECT_EQ(nim_chatroom::ChatRoom::CreateRoomMessage(
                  0, "id-2", "", "back", nim_chatroom::ChatRoomMessageSetting(), -9007199254740993),
              "{\"msg_type\":0,\"client_msg_id\":\"id-2\",\"msg_attach\":\"\",\"body\":\"back\","
              "\"time\":-9007199254740993}");
}

// The texts the SDK and the wrapper hand each other are read as cJSON reads
// them: whether a text is an object, and what each member gives.
TEST(NimTextTest, ObjectsAreReadAsCJsonReadsThem) {
    auto nested = [](int depth) {
        return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"s\":\"after\"}";
    };
    const std::vector<std::string> texts = {
        "{\"s\":\"x\",\"n\":5,\"t\":true,\"f\":false,\"z\":null,\"o\":{\"n\":1},\"a\":[1,{\"s\":2}]}",
        " \n\t{ \"s\" : \"x\" ,\r\"n\" : -12 } and then anything",
        "{\"s\":\"first\",\"s\":\"second\",\"n\":1,\"n\":2}",
        "{\"s\":\"q\\\"b\\\\s\\/\\b\\f\\n\\r\\tend\"}",
        "{\"s\":\"\\u00e9\\u20AC\\ud83d\\ude00\"}",
        "{\"s\":\"cut\\u0000here\"}",
        "{\"s\":\"raw\ncontrol\"}",
        "{\"n\":1.9,\"m\":-1.9,\"e\":1e3,\"h\":-0.5}",
        "{\"n\":3000000000,\"m\":-3000000000,\"e\":1e400,\"h\":-1e400,\"z\":1e-400}",
        "{\"n\":0123,\"m\":123456789012345678901}",
        "{\"n\":\"5\",\"s\":5,\"t\":\"true\"}",
        "{}",
        nested(998),
        nested(999),
        nested(1000),
        "{\"s\":\"\\ud83d\"}",
        "{\"s\":\"\\ude00\"}",
        "{\"s\":\"\\ud83dx\"}",
        "{\"s\":\"\\x\"}",
        "{\"s\":\"\\u12G4\"}",
        "{\"s\":\"open}",
        "{\"n\":1,}",
        "{\"n\" 1}",
        "{n:1}",
        "{\"n\":tru}",
        "{\"n\":-}",
        "{\"n\":1-2}",
        "{\"n\":--1}",
        "{\"n\":+1}",
        "{\"a\":[1,]}",
        "{\"a\":{\"b\":1}",
        "[1]",
        "\"s\"",
        "5",
        "",
        "{",
        "not json",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::unique_ptr<cJSON, decltype(&cJSON_Delete)> expected(
            cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
        KesNimJson::CJsonObject object;
        ASSERT_EQ(object.Read(text), cJSON_IsObject(expected.get()) != 0);
        for (const char* name : {"s", "n", "m", "e", "h", "z", "t", "f", "o", "a", "missing"}) {
            SCOPED_TRACE(name);
            const cJSON* item = cJSON_GetObjectItemCaseSensitive(expected.get(), name);
            EXPECT_EQ(object.IsString(name), cJSON_IsString(item) != 0);
            EXPECT_EQ(object.Text(name), cJSON_IsString(item) ? item->valuestring : "");
            EXPECT_EQ(object.Int(name), cJSON_IsNumber(item) ? item->valueint : 0);
            EXPECT_EQ(object.Object(name).empty(), !cJSON_IsObject(item));
        }
    }
    // A nested object comes as its text, for a reader of its own.
    KesNimJson::CJsonObject outer, inner;
    ASSERT_TRUE(outer.Read("{\"o\": {\"n\" : 7, \"s\":\"in\"} ,\"n\":1}"));
    EXPECT_EQ(outer.Object("o"), "{\"n\" : 7, \"s\":\"in\"}");
    ASSERT_TRUE(inner.Read(outer.Object("o")));
    EXPECT_EQ(inner.Int("n"), 7);
    EXPECT_EQ(inner.Text("s"), "in");
}

// Every message carries an id of its own: a random (version 4) one, never
// twice, from any thread, and not in a forked child either.
TEST_F(NimTest, MessageIdsAreRandomAndNeverRepeatAcrossThreadsOrAFork) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    auto take = [](int count) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(nim::Tool::GetUuid());
        }
        return ids;
    };
    std::vector<std::string> ids = take(1000);
    std::vector<std::string> other;
    std::thread([&] { other = take(1000); }).join();
    ids.insert(ids.end(), other.begin(), other.end());

    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string text;
        for (const std::string& id : take(20)) {
            text += id + "\n";
        }
        ssize_t written = write(pipeEnds[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string childText;
    char chunk[1024];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof(chunk))) > 0;) {
        childText.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::istringstream childLines(childText);
    int childIds = 0;
    for (std::string id; std::getline(childLines, id); ++childIds) {
        ids.push_back(id);
    }
    EXPECT_EQ(20, childIds);
    std::vector<std::string> after = take(20);  // the parent's next ones
    ids.insert(ids.end(), after.begin(), after.end());

    std::set<std::string> distinct;
    for (const std::string& id : ids) {
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        EXPECT_TRUE(distinct.insert(id).second) << id << " twice";
    }
}

TEST_F(NimTest, EmptyLoginArgumentsIssueNothing) {
    EXPECT_FALSE(nim::Client::Login(kApp, "1001", "", [](const nim::LoginRes&) {}));
    EXPECT_FALSE(nim::Client::Login(kApp, "", "t1001", [](const nim::LoginRes&) {}));
}

// The SDK library holds a broker client of its own beside the test's (the
// fixture's admin account): the two start their counters and clocks
// together, yet must never name their connections alike, or each takes the
// other's connection at every reconnect and messages go missing.
TEST_F(NimTest, TheLoginTakesNoOtherConnectionOfTheProcess) {
    Login("1001", "t1001");
    ASSERT_TRUE(log.WaitFor("login 200 3"));
    EXPECT_FALSE(s_broker->LogContains("already connected, closing old connection"));
    EXPECT_FALSE(log.Has("disconnect"));
}
