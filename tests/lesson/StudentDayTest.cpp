// A student's day on one machine: the lesson service, a private broker, the
// teacher and student 2 in KestrinLive as processes of their own, and
// student 1's machine (CStudentMachine) where Kestrin is driven by the
// scripted user (scripts/student_day.json): it logs in, the device check
// opens by itself and passes against the service's recognition stand-ins,
// the install dialog installs Code::Blocks from the service's package, and
// the schedule page asks Kestrin to start KestrinLive into the lesson.
// Then the bad input of a day: a second Kestrin without a link raises the
// running one, and a link whose token the service does not know ends the
// running Kestrin and enters nothing. Each step is bounded and logged.
#include <signal.h>
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CLessonRun.h"
#include "CStudentMachine.h"
#include "CTempFolder.h"
#include "TestFiles.h"

namespace {

using kestest::CLessonRun;
using kestest::CProgramRun;
using kestest::CStudentMachine;

// The device check's application of this run: its test channel's account
// is among the service's broker accounts.
const char kDeviceCheckApp[] = "kes-day-device-check";

pid_t ParentOf(pid_t pid) {
    std::string stat = kestest::ReadAll("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    char state = 0;
    int parent = 0;
    if (close == std::string::npos || sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) {
        return 0;
    }
    return static_cast<pid_t>(parent);
}

class StudentDayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // What Kestrin leaves behind when it ends is handed to this process.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void Step(const char* what) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        printf("[day] +%.1f s: %s\n", seconds, what);
        fflush(stdout);
    }
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    kestest::CTempFolder m_folder{"kes-student-day"};
};

TEST_F(StudentDayTest, LoginDeviceCheckInstallAndTheLessonThroughKestrin) {
    kestest::LessonRunOptions options;
    // The schedule page asks again only after a live client of a busy
    // machine has had the time to show its window.
    options.pageQuery = "askAgainMs=15000";
    options.serviceArgs = {"--logins",        m_folder.File("logins.txt"),
                           "--links",         m_folder.File("links.txt"),
                           "--second-app-id", kDeviceCheckApp};
    CLessonRun run(options);
    ASSERT_TRUE(run.Start()) << run.Error();
    Step("service and broker up");

    CProgramRun* teacher = run.StartClient("teacher");
    CProgramRun* student2 = run.StartClient("student2");
    ASSERT_NE(nullptr, teacher);
    ASSERT_NE(nullptr, student2);
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20001)")) << teacher->Lines().AllText();
    ASSERT_TRUE(student2->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20003)")) << student2->Lines().AllText();
    Step("the teacher and student 2 are in");

    // Student 1's machine, and the scripted user with his login.
    std::string phone, password;
    ASSERT_TRUE(CStudentMachine::ReadLogin(m_folder.File("logins.txt"), "student1", &phone, &password));
    const std::string script =
        m_folder.Write("student_day.json", CStudentMachine::DayScript(phone, password));
    kestest::StudentMachineSetup setup;
    setup.folder = m_folder.File("student1");
    setup.serviceAddress = run.ServiceAddress();
    setup.brokerAddress = run.Broker().Address();
    setup.rtcAppId = CStudentMachine::RtcAppOf(run.Accounts());
    setup.secondAppId = kDeviceCheckApp;
    setup.uiScript = script;
    CStudentMachine machine(setup);
    ASSERT_TRUE(machine.Prepare()) << machine.Error();
    // Another run's "Kestrin" on the same computer (another checkout's
    // tests, scripts/run.sh) when this day's Kestrin starts: the machine's
    // programs have names of their own, so it does not make it give way.
    // (Only that long: to an unmarked Kestrin the stand-in is a Kestrin.)
    CProgramRun elsewhere("elsewhere");
    const std::string elsewhereProgram = m_folder.File("elsewhere/Kestrin");
    std::filesystem::create_directories(m_folder.File("elsewhere"));
    ASSERT_TRUE(CStudentMachine::PlaceFile("/bin/sleep", elsewhereProgram));
    ASSERT_TRUE(elsewhere.Start(elsewhereProgram, {"3600"}, {}));

    CProgramRun* kestrin = machine.StartKestrin();
    ASSERT_NE(nullptr, kestrin);
    for (const char* route : {"/api/user/secret", "/api/user/login", "/AG/versionUpdate"}) {
        ASSERT_TRUE(run.WaitService(std::string("client ") + route + " 200", 1, 90))
            << route << "\n"
            << kestrin->Lines().AllText();
    }
    ASSERT_TRUE(kestrin->WaitFor("user: step 3 clicks \"btn_login\"")) << kestrin->Lines().AllText();
    // The main window shows the schedule page, which lists the lesson.
    EXPECT_TRUE(run.WaitService("page student1/home: schedule page loaded", 1, 90))
        << kestrin->Lines().AllText();
    Step("Kestrin logged in by the scripted user");
    EXPECT_EQ(CProgramRun::kStillRunning, elsewhere.WaitExit(std::chrono::milliseconds(0)));
    elsewhere.Kill();

    // A second Kestrin without a link raises the running one and ends.
    {
        CProgramRun* second = machine.StartKestrin({}, false);
        ASSERT_NE(nullptr, second);
        EXPECT_EQ(0, second->WaitExit(std::chrono::seconds(60))) << second->Lines().AllText();
    }
    Step("a second Kestrin without a link ended");

    // The device check opens by itself and passes.
    ASSERT_TRUE(run.WaitService("device report student1 checkResult 1", 1, 180))
        << kestrin->Lines().AllText();
    ASSERT_TRUE(run.WaitService("client /student/completeDeviceTest 200", 1, 60));
    EXPECT_TRUE(run.WaitService("cloud asr 200", 1, 1));
    EXPECT_TRUE(run.WaitService("cloud face 200", 1, 1));
    EXPECT_TRUE(std::filesystem::exists(machine.ProgramDir() + "/config.dat"));
    // The dialog names each page as it goes to it: speaker, microphone,
    // camera, network and result, in this order. scripts/run_day.sh takes
    // its pictures on these lines, so they must stay as they are.
    {
        const std::string text = kestrin->Lines().AllText();
        size_t at = 0;
        for (int page = 1; page <= 5; ++page) {
            at = text.find("CDeviceCheckDlg::_GoPage(cPage[" + std::to_string(page) + "])", at);
            EXPECT_NE(std::string::npos, at) << "page " << page;
        }
    }
    Step("the device check passed");

    // The install dialog lists Code::Blocks; the click fetches the package,
    // checks its digest and unpacks it into the tool's folder.
    ASSERT_TRUE(run.WaitService("client package kestrin_plugin_1.zip 200", 1, 120))
        << kestrin->Lines().AllText();
    ASSERT_TRUE(
        kestrin->WaitFor("CPluginManagerEx::OnInstallState plug-in 1 version", 1, std::chrono::seconds(120)))
        << kestrin->Lines().AllText();
    EXPECT_EQ(0, kestrin->Count("md5 error"));
    EXPECT_TRUE(std::filesystem::exists(machine.ProgramDir() + "/plugins/codeblocks/codeblocks_kestrin.exe"));
    EXPECT_TRUE(std::filesystem::exists(machine.ProgramDir() + "/plugins/vplugins.dat"));
    // The unpacking's lines are in Kestrin's log while it runs.
    EXPECT_TRUE(kestrin->WaitFor("FileBegin:", 1, std::chrono::seconds(0))) << kestrin->Lines().AllText();
    Step("Code::Blocks installed");

    // The schedule page asks for the lesson: Kestrin starts KestrinLive as
    // its child, which joins; the teacher sees student 1, who sees the
    // teacher and student 2's first frame. (KestrinLive keeps Kestrin's
    // standard error: its lines come with Kestrin's.)
    ASSERT_TRUE(kestrin->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20002)", 1, std::chrono::seconds(120)))
        << kestrin->Lines().AllText();
    std::vector<pid_t> live = machine.LiveClients();
    ASSERT_EQ(1u, live.size());
    EXPECT_EQ(kestrin->Pid(), ParentOf(live[0]));
    EXPECT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20002)"));
    EXPECT_TRUE(kestrin->WaitFor("CLiveDlg::OnEIDUserJoined(20001)"));
    EXPECT_TRUE(kestrin->WaitFor("CLiveDlg::OnFirstRemoteVideoFrame(20003)"));
    EXPECT_TRUE(run.WaitService("page student1/home: entered lesson 10001", 1, 60));
    Step("student 1 entered the lesson through Kestrin");

    // Student 1's live window closes: Kestrin hears of it.
    kill(live[0], SIGTERM);
    ASSERT_TRUE(kestrin->WaitFor("CMainDlg::OnLiveQuit", 1, std::chrono::seconds(120)))
        << kestrin->Lines().AllText();
    Step("the live window closed; Kestrin is back");

    // The lesson link ends the running Kestrin and what it started, logs in
    // with the link's token and enters the lesson once; the teacher and
    // student 2 go on.
    std::string link;
    {
        std::ifstream links(m_folder.File("links.txt"));
        for (std::string role, value; links >> role >> value;) {
            if (role == "student1") {
                link = value;
            }
        }
    }
    ASSERT_EQ(link.rfind("kestrinstudent://", 0), 0u) << link;
    CProgramRun* linked = machine.StartKestrin({link}, false);
    ASSERT_NE(nullptr, linked);
    EXPECT_NE(CProgramRun::kStillRunning, kestrin->WaitExit(std::chrono::seconds(120)));
    ASSERT_TRUE(run.WaitService("client /api/user/tokenLogin 200", 1, 120)) << linked->Lines().AllText();
    ASSERT_TRUE(linked->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20002)", 1, std::chrono::seconds(120)))
        << linked->Lines().AllText();
    EXPECT_EQ(1u, machine.LiveClients().size());
    EXPECT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20002)", 2));
    Step("the lesson link entered the lesson once");

    // A link whose token the service does not know ends the running Kestrin
    // as any link does, and enters nothing.
    std::string unknown = link;
    ASSERT_NE(std::string::npos, unknown.find("token=")) << link;
    unknown.replace(unknown.find("token="), 6, "token=unknown");
    // The refused link forgets no saved login: the scripted user's stays.
    const std::string savedLogins = kestest::ReadAll(machine.ProgramDir() + "/login.dat");
    EXPECT_FALSE(savedLogins.empty());
    CProgramRun* refused = machine.StartKestrin({unknown}, false);
    ASSERT_NE(nullptr, refused);
    EXPECT_NE(CProgramRun::kStillRunning, linked->WaitExit(std::chrono::seconds(120)));
    ASSERT_TRUE(run.WaitService("client /api/user/tokenLogin 200", 2, 120)) << refused->Lines().AllText();
    EXPECT_TRUE(refused->WaitFor("CLoginDlg::ShowError(401)")) << refused->Lines().AllText();
    EXPECT_TRUE(machine.LiveClients().empty());
    Step("an unknown token entered nothing");

    // Ending: the refused Kestrin as its user would, then the teacher and
    // student 2, each with its exit code; nothing of the run is left.
    kill(refused->Pid(), SIGTERM);
    EXPECT_NE(CProgramRun::kStillRunning, refused->WaitExit(std::chrono::seconds(60)));
    EXPECT_TRUE(kestest::ReadAll(machine.ProgramDir() + "/login.dat") == savedLogins)
        << "login.dat was written";
    for (CProgramRun* client : {teacher, student2}) {
        client->Signal(SIGTERM);
    }
    for (CProgramRun* client : {teacher, student2}) {
        EXPECT_EQ(1, client->WaitExit(std::chrono::seconds(120))) << client->Name();
    }
    EXPECT_TRUE(machine.Processes().empty());
    // The scripted user read every window it acted in (the login, the device
    // check, the install dialog, the main and live windows): no resource
    // name stood where a text belongs.
    for (CProgramRun* client : {kestrin, linked, refused, teacher, student2}) {
        EXPECT_EQ(0, client->Count("user: sees a resource name")) << client->Lines().AllText();
    }
    // Every visible button of those windows showed its text or its skin's
    // picture: a blank box is a button nobody can tell apart.
    for (CProgramRun* client : {kestrin, linked, refused, teacher, student2}) {
        EXPECT_EQ(0, client->Count("user: sees a blank button")) << client->Lines().AllText();
    }
    machine.KillAll();
    Step("everything ended");
}

}  // namespace
