// A whole lesson on this machine: the lesson service, a private broker and
// KestrinLive for the teacher and two students as processes of their own,
// with the real browser engine. The teacher's courseware page turns the
// slides through the page bridge; everything is asserted from the clients'
// logs and the pages' own log lines (which the service prints):
//   - everybody enters and sees the others join (media and signalling);
//   - the teacher's commands reach every student in order, each once, and
//     switch the students' pages;
//   - a student who comes late gets the teacher's slides back;
//   - the broker restarts in the middle: everybody reconnects and the
//     lesson goes on;
//   - a classroom command of the teacher's forged by another account is
//     refused by the broker (under the teacher's name) and by the students
//     (under its own) and changes no page;
//   - closing ends every process with its exit code and leaves nothing
//     behind.
#include <dirent.h>
#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CChildProcess.h"
#include "CClient.h"
#include "CLessonRun.h"
#include "RtcNetNames.h"

namespace {

using kestest::CLessonClient;
using kestest::CLessonRun;

const uint32_t kTeacher = 20001;
const uint32_t kStudent1 = 20002;
const uint32_t kStudent2 = 20003;
const uint32_t kForger = 20009;

// The message id of a classroom text in a log line, "" when none.
std::string MessageId(const std::string& text) {
    const std::string key = "\"msgID\":\"";
    size_t at = text.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    at += key.size();
    return text.substr(at, text.find('"', at) - at);
}

// The ids the teacher sent, in order.
std::vector<std::string> SentIds(CLessonClient& teacher) {
    std::vector<std::string> ids;
    for (const std::string& line : teacher.Messages("CLoginLogic::_SendMsgThread[")) {
        ids.push_back(MessageId(line));
    }
    return ids;
}

// The ids a client handled, in order.
std::vector<std::string> HandledIds(CLessonClient& client) {
    std::vector<std::string> ids;
    const std::string key = "DealMsg( msgId = ";
    for (const std::string& line : client.Messages(key)) {
        if (line.rfind(key, 0) == 0) {
            ids.push_back(line.substr(key.size(), line.find(')') - key.size()));
        }
    }
    return ids;
}

// The processes whose parent is this one (orphans of our children come here
// too: this process is their subreaper).
std::set<pid_t> Children() {
    std::set<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        int parent = 0;
        char state = 0;
        if (close != std::string::npos && sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid()) {
            if (state == 'Z') {
                waitpid(pid, nullptr, WNOHANG);
            } else {
                children.insert(pid);
            }
        }
    }
    closedir(proc);
    return children;
}

class LessonRunTest : public ::testing::Test {
protected:
    // Where the lesson is, with the time since the start: a slow run shows
    // which step took the time.
    void Step(const char* what) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        printf("[lesson] +%.1f s: %s\n", seconds, what);
        fflush(stdout);
    }
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();

    static void SetUpTestSuite() {
        // Whatever the clients leave behind is handed to this process.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void ExpectHandledInOrderOnce(CLessonClient& student, const std::vector<std::string>& sent) {
        SCOPED_TRACE(student.Role());
        std::vector<std::string> handled = HandledIds(student);
        std::vector<std::string> fromTeacher;
        for (const std::string& id : handled) {
            if (std::find(sent.begin(), sent.end(), id) != sent.end()) {
                fromTeacher.push_back(id);
            }
        }
        std::set<std::string> unique(fromTeacher.begin(), fromTeacher.end());
        EXPECT_EQ(unique.size(), fromTeacher.size()) << "a teacher's message was handled twice";
        // In the teacher's order.
        std::vector<size_t> positions;
        for (const std::string& id : fromTeacher) {
            positions.push_back(static_cast<size_t>(std::find(sent.begin(), sent.end(), id) - sent.begin()));
        }
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
};

TEST_F(LessonRunTest, TeacherAndTwoStudentsThroughTheBrokerTheServiceAndTheCourseware) {
    kestest::SLessonRunOptions options;
    // The courseware's first slide 6 s after its page loads, then a step
    // every 2.5 s: slide 4 comes 25 s after slide 3, long after the broker
    // is back.
    options.pageQuery = "delayMs=6000&stepMs=2500";
    CLessonRun run(options);
    ASSERT_TRUE(run.Start()) << run.Error();

    Step("service and broker up");
    CLessonClient* teacher = run.StartClient("teacher");
    CLessonClient* student1 = run.StartClient("student1");
    ASSERT_NE(nullptr, teacher);
    ASSERT_NE(nullptr, student1);

    // Everybody enters and sees the others: media and signalling.
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20001)")) << teacher->Lines().AllText();
    ASSERT_TRUE(student1->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20002)")) << student1->Lines().AllText();
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20002)"));
    ASSERT_TRUE(student1->WaitFor("CLiveDlg::OnEIDUserJoined(20001)"));
    ASSERT_TRUE(teacher->WaitFor("CSignalMsgMgr::onSignalChannelJoined("));
    ASSERT_TRUE(student1->WaitFor("CSignalMsgMgr::onSignalChannelJoined("));

    Step("everybody in");
    // The courseware turns to slides 2 and 3; the student's page follows.
    ASSERT_TRUE(run.WaitService("page teacher/courseware: courseware loaded", 1, 90));
    for (int page : {2, 3}) {
        std::string control = "controlPage {\"page\":" + std::to_string(page) + "}";
        ASSERT_TRUE(run.WaitService("page student1/slides: " + control, 1, 60)) << page;
        EXPECT_EQ(1, student1->Count("CLiveDlg::ControlPage({\"page\":" + std::to_string(page) + "})"));
    }
    ASSERT_GE(SentIds(*teacher).size(), 3u);

    Step("slides 2 and 3 followed");
    // A student who comes late, after three of the teacher's commands: the
    // teacher brings him to the slides.
    CLessonClient* student2 = run.StartClient("student2");
    ASSERT_NE(nullptr, student2);
    ASSERT_TRUE(student2->WaitFor("CLiveDlg::OnEIDUserJoined(20001)"));
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20003)"));
    ASSERT_TRUE(student2->WaitFor("OnMutexCommand(id[1])")) << student2->Lines().AllText();
    ASSERT_TRUE(run.WaitService("page student2/slides: loaded for student2", 1, 60));

    Step("the late student is on the slides");
    // The broker restarts: every client connects again and the lesson goes
    // on with slide 4.
    ASSERT_TRUE(run.Broker().Restart());
    std::string slide4 = "controlPage {\"page\":4}";
    ASSERT_TRUE(run.WaitService("page student1/slides: " + slide4, 1, 90)) << student1->Lines().AllText();
    ASSERT_TRUE(run.WaitService("page student2/slides: " + slide4, 1, 30)) << student2->Lines().AllText();

    Step("slide 4 followed after the broker restart");
    // A forger with an account of his own: under the teacher's name the
    // broker refuses it; under his own the students do.
    std::string signalApp;
    for (const auto& account : run.Accounts()) {
        KesRtcNet::SAccount parsed;
        if (KesRtcNet::SAccount::FromUserName(account.first, parsed) &&
            parsed.service == KesRtcNet::kServiceAgoraSignal) {
            signalApp = parsed.app;
        }
    }
    ASSERT_FALSE(signalApp.empty());
    KesRtcNet::SAccount forger{KesRtcNet::kServiceAgoraSignal, signalApp, std::to_string(kForger)};
    KesRtcNet::SAccount teacherAccount{KesRtcNet::kServiceAgoraSignal, signalApp, std::to_string(kTeacher)};
    ASSERT_TRUE(run.Broker().AddAccount(forger.UserName(), "forger-token"));
    std::string room;
    for (const std::string& line : teacher->Messages("CSignalMsgMgr::onSignalChannelJoined(")) {
        size_t at = line.find("channelId=[");
        if (at != std::string::npos) {
            at += 11;
            room = line.substr(at, line.find(']', at) - at);
        }
    }
    ASSERT_FALSE(room.empty());
    // Opening the whiteboard is the teacher's alone.
    const std::string forged =
        "{\"opVersion\":1,\"platform\":\"win32\",\"opClientVersion\":\"1.0.0\",\"msgID\":\"FORGED-1\","
        "\"opType1\":\"whiteBoard\",\"opParam1\":{\"opType2\":\"open\"}}";
    {
        KesRtcNet::SClientConfig config;
        config.userName = forger.UserName();
        config.password = "forger-token";
        config.address = run.Broker().Address();
        KesRtcNet::CClient client(config, nullptr);
        ASSERT_TRUE(client.Open());
        ASSERT_TRUE(client.WaitConnected(10000));
        EXPECT_EQ(135, client.Publish(KesRtcNet::RoomTopic(forger, room, 'm', teacherAccount.UserName()), forged,
                                      false));
        client.Close();
    }
    kestest::CChildProcess peer;
    std::string forgerHome = run.Folder().File("forger");
    std::filesystem::create_directories(forgerHome);
    ASSERT_TRUE(peer.Start(KES_SIGNAL_PEER, {std::to_string(kForger), "0," + signalApp + ",forger-token," + room},
                           {"KES_RTCNET_ADDRESS=" + run.Broker().Address(), "HOME=" + forgerHome,
                            "TMPDIR=" + forgerHome, "KES_REGISTRY_FILE=" + forgerHome + "/registry.json",
                            "KES_WIN32_BUS_DIR=" + forgerHome}));
    ASSERT_EQ("joined", peer.WaitLine("joined", 30000));
    int commandsBefore[2] = {student1->Count("_ExcuteCmd("), student2->Count("_ExcuteCmd(")};
    peer.Command("send " + forged);
    for (CLessonClient* student : {student1, student2}) {
        EXPECT_TRUE(student->WaitFor("CLoginLogic::ReadOpMessage refused whiteBoard from 20009 (not the teacher)"))
            << student->Role();
    }
    EXPECT_EQ(commandsBefore[0], student1->Count("_ExcuteCmd("));
    EXPECT_EQ(commandsBefore[1], student2->Count("_ExcuteCmd("));
    peer.Command("quit");
    EXPECT_EQ("bye", peer.WaitLine("bye"));
    EXPECT_EQ(0, peer.Finish());

    Step("forgeries refused");
    // The courseware ends; then everybody closes.
    ASSERT_TRUE(run.WaitService("page teacher/courseware: courseware ended", 1, 60));
    std::vector<std::string> sent = SentIds(*teacher);
    for (CLessonClient* student : {student1, student2}) {
        ExpectHandledInOrderOnce(*student, sent);
        EXPECT_EQ(1, student->Count("CLiveDlg::ControlPage({\"page\":4})")) << student->Role();
    }

    Step("courseware ended, closing");
    for (CLessonClient* client : {teacher, student1, student2}) {
        client->Signal(SIGTERM);
    }
    for (CLessonClient* client : {teacher, student1, student2}) {
        SCOPED_TRACE(client->Role());
        EXPECT_EQ(1, client->WaitExit(120));
        EXPECT_TRUE(client->WaitFor("main::leave", 1, 1));
    }
    Step("every client ended");
    // Nothing of the clients is left: their browser processes end with them
    // (bounded; what is still there then is a failure, and is killed).
    for (pid_t child : Children()) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (child == run.Broker().Pid() || name.find("kes_lesson") == 0) {
            continue;
        }
        int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        pollfd ended{handle, POLLIN, 0};
        if (handle >= 0 && poll(&ended, 1, 15000) == 1) {
            waitpid(child, nullptr, 0);
        } else {
            ADD_FAILURE() << "left behind: pid " << child << " (" << name << ")";
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (handle >= 0) {
            close(handle);
        }
    }
}

}  // namespace
