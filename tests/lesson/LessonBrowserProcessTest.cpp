// The browser engine beside each client of a real lesson: a client runs a
// handful of engine processes whatever the number of its pages; a killed
// engine web process takes down only that client's pages while the lesson
// goes on; a client whose browser cannot start joins without its pages and
// says so in its log.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CLessonRun.h"
#include "TestFiles.h"

namespace {

using kestest::CLessonRun;
using kestest::CProgramRun;

struct EngineProcess {
    pid_t pid;
    std::string name;
    std::string commandLine;
};

// The running engine processes under `root` (the engine's own and our render
// sub-processes), from /proc.
std::vector<EngineProcess> EngineProcessesUnder(pid_t root) {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, EngineProcess> all;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
            std::string stat =
                pid > 0 ? kestest::ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat") : "";
            size_t open = stat.find('(');
            size_t close = stat.rfind(')');
            char state = 0;
            int parent = 0;
            if (open == std::string::npos || close == std::string::npos ||
                sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || state == 'Z') {
                continue;
            }
            std::string command = kestest::ReadProcFile("/proc/" + std::string(entry->d_name) + "/cmdline");
            for (char& c : command) {
                c = c == '\0' ? ' ' : c;
            }
            parents[pid] = static_cast<pid_t>(parent);
            all[pid] = EngineProcess{pid, stat.substr(open + 1, close - open - 1), command};
        }
        closedir(proc);
    }
    std::set<pid_t> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& p : parents) {
            if (tree.count(p.first) == 0 && tree.count(p.second) != 0) {
                tree.insert(p.first);
                grew = true;
            }
        }
    }
    std::vector<EngineProcess> engine;
    for (pid_t pid : tree) {
        auto found = all.find(pid);
        if (pid != root && found != all.end() &&
            (found->second.name.rfind("WebKit", 0) == 0 ||
             found->second.commandLine.find("--type=renderer") != std::string::npos)) {
            engine.push_back(found->second);
        }
    }
    return engine;
}

std::vector<pid_t> WebProcesses(const std::vector<EngineProcess>& processes) {
    std::vector<pid_t> pids;
    for (const EngineProcess& p : processes) {
        if (p.name.rfind("WebKitWebProces", 0) == 0) {
            pids.push_back(p.pid);
        }
    }
    return pids;
}

class LessonBrowserProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // What a killed web process leaves behind is handed to this process.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
};

TEST_F(LessonBrowserProcessTest, EachClientRunsAFewEngineProcessesAndAKilledOneTakesOnlyItsPages) {
    CLessonRun run;
    ASSERT_TRUE(run.Start()) << run.Error();
    CProgramRun* teacher = run.StartClient("teacher");
    CProgramRun* student = run.StartClient("student1");
    ASSERT_NE(nullptr, teacher);
    ASSERT_NE(nullptr, student);
    for (CProgramRun* client : {teacher, student}) {
        SCOPED_TRACE(client->Name());
        ASSERT_TRUE(client->WaitFor("Join step: media join", 1, std::chrono::seconds(120)))
            << client->Lines().AllText();
        ASSERT_TRUE(client->WaitFor("Join step: all pages loaded", 1, std::chrono::seconds(120)))
            << client->Lines().AllText();
        // One web process for all the client's pages, its render
        // sub-process and the engine's network process.
        std::vector<EngineProcess> engine = EngineProcessesUnder(client->Pid());
        std::string listed;
        for (const EngineProcess& p : engine) {
            listed += std::to_string(p.pid) + " " + p.name + ": " + p.commandLine + "\n";
        }
        EXPECT_LE(engine.size(), 4u) << listed;
        EXPECT_EQ(WebProcesses(engine).size(), 1u) << listed;
    }

    // The teacher's web process is killed: his pages hear of it, the
    // student's do not, and both stay in the lesson.
    std::vector<pid_t> web = WebProcesses(EngineProcessesUnder(teacher->Pid()));
    ASSERT_EQ(web.size(), 1u);
    ASSERT_EQ(0, kill(web[0], SIGKILL));
    ASSERT_TRUE(teacher->WaitFor("Browser::OnRenderProcessTerminated", 1, std::chrono::seconds(60)))
        << teacher->Lines().AllText();

    // The lesson goes on: a student whose browser cannot start (no display
    // for it) joins, without his pages, and everybody sees him.
    std::string display = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
    const char* headless = getenv("KES_HEADLESS");
    std::string wasHeadless = headless != nullptr ? headless : "";
    setenv("DISPLAY", ":65000", 1);
    setenv("KES_HEADLESS", "1", 1);
    CProgramRun* late = run.StartClient("student2");
    setenv("DISPLAY", display.c_str(), 1);
    if (headless != nullptr) {
        setenv("KES_HEADLESS", wasHeadless.c_str(), 1);
    } else {
        unsetenv("KES_HEADLESS");
    }
    ASSERT_NE(nullptr, late);
    // Its lines are read whole: the run's own wait gives up at a client
    // without a browser, which is what this one is.
    auto lateSays = [late](const std::string& text, int seconds) {
        return late->Lines().WaitForMatch(
            [&text](const std::string& line) { return line.find(text) != std::string::npos; }, 1, seconds);
    };
    EXPECT_TRUE(lateSays("InitCef: the browser did not start; the lesson goes on without its pages", 60));
    ASSERT_TRUE(lateSays("CLiveDlg::OnEIDJoinChannelSuccess(20003)", 120)) << late->Lines().AllText();
    EXPECT_TRUE(lateSays("CLiveDlg::OnEIDUserJoined(20001)", 60));
    EXPECT_TRUE(lateSays("CSignalMsgMgr::onSignalChannelJoined(", 60));
    EXPECT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20003)", 1, std::chrono::seconds(60)));
    EXPECT_TRUE(student->WaitFor("CLiveDlg::OnEIDUserJoined(20003)", 1, std::chrono::seconds(60)));
    EXPECT_TRUE(teacher->Running());
    EXPECT_EQ(0, student->Count("Browser::OnRenderProcessTerminated"));
    EXPECT_EQ(0, late->Count("Join step: all pages loaded"));
    run.StopAll();
}

}  // namespace
