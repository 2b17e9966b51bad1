// The built Kestrin as a real process: a second start, the stop switch, a
// lesson link that replaces a running client, a restart and a browser
// sub-process, beside stand-ins of the client programs. The programs' Windows
// names map to file names of this test only (KES_WIN32_FILE_NAMES), so
// nothing here finds or ends a real client program that runs beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CChildProcess.h"
#include "CProgramRun.h"
#include "ProgramSpawn.h"
#include "CRunFolder.h"
#include "CLoopbackHttpServer.h"
#include "ClientProcess.h"
#include "CTempFolder.h"
#include "InProcessMessages.h"
#include "KesWideText.h"
#include "PrivateBus.h"

namespace fs = std::filesystem;

namespace {

const int kWaitMs = 60000;
// The programs' clock runs this many times as fast as the real one.
const int kClockScale = 20;

std::string Suffix() {
    return "_t" + std::to_string(getpid());
}

std::string NameMap() {
    std::string s = Suffix();
    return "Kestrin.exe=Kestrin" + s + ",KestrinLive.exe=KestrinLive" + s + ",obs32.exe=obs32" + s +
           ",TarvoLive.exe=TarvoLive" + s;
}

bool Place(const fs::path& file, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    fs::create_hard_link(file, target, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

bool Alive(pid_t pid) {
    return kill(pid, 0) == 0;
}

// Waits (bounded) until the process has ended: it is not our child, so its
// end is seen through a process descriptor, which becomes readable then.
bool Gone(pid_t pid) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return errno == ESRCH;
    }
    pollfd entry{fd, POLLIN, 0};
    bool ended = poll(&entry, 1, kWaitMs) > 0;
    close(fd);
    return ended;
}

class KestrinProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestest::UsePrivateBus();
        setenv("KES_WIN32_FILE_NAMES", NameMap().c_str(), 1);
        for (const char* name : {"Kestrin.exe", "KestrinLive.exe", "obs32.exe", "TarvoLive.exe"}) {
            std::wstring windows = KesWin32::Utf8ToWide(name);
            KesWin32::SetFileNameForTesting(
                windows, windows.substr(0, windows.size() - 4) + KesWin32::Utf8ToWide(Suffix()));
        }
        m_programDir = m_folder.Path() / "kestrin";
        ASSERT_TRUE(Place(KES_KESTRIN_PROGRAM, m_programDir / ("Kestrin" + Suffix())));
        ASSERT_TRUE(Place(KES_KESTRIN_RESLIB, m_programDir / "libKesRes.so"));
        for (const char* sub : {"logs", "home", "tmp", "standins"}) {
            fs::create_directories(m_folder.Path() / sub);
        }
        // The programs' named objects (the one-instance mutex among them)
        // live in a runtime folder of this test: the user's own is shared
        // with every Kestrin this user runs, other tests' included.
        ASSERT_EQ(mkdir((m_folder.Path() / "run").c_str(), 0700), 0);
        m_fifo = (m_folder.Path() / "ready").string();
        mkfifo(m_fifo.c_str(), 0600);
        m_reader = open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_keeper = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }

    void TearDown() override {
        for (pid_t pid : m_standIns) {
            kill(pid, SIGKILL);
        }
        for (const char* name : {"Kestrin.exe", "KestrinLive.exe", "obs32.exe", "TarvoLive.exe"}) {
            KesWin32::SetFileNameForTesting(KesWin32::Utf8ToWide(name), L"");
        }
        unsetenv("KES_WIN32_FILE_NAMES");
        close(m_reader);
        close(m_keeper);
    }

    // The stand-in under a Windows program name (its platform file name).
    std::string StandIn(const std::string& windowsName) {
        std::string file = KesWin32::WideToUtf8(KesWin32::MapFileName(KesWin32::Utf8ToWide(windowsName)));
        fs::path path = m_folder.Path() / "standins" / file;
        if (!fs::exists(path)) {
            fs::copy_file(KES_CLIENT_STANDIN, path);
        }
        return path.string();
    }

    // Starts a chain of stand-ins (each starts the next) and waits until all
    // have reported; their process ids in chain order.
    std::vector<pid_t> StartChain(const std::vector<std::string>& windowsNames) {
        std::vector<std::string> args = {"--ready", m_fifo};
        for (size_t i = 1; i < windowsNames.size(); ++i) {
            args.push_back("--spawn");
            args.push_back(StandIn(windowsNames[i]));
        }
        auto child = std::make_unique<kestest::CChildProcess>();
        std::vector<std::string> env = kestest::ChangedEnvironment({});
        EXPECT_TRUE(child->StartExact(StandIn(windowsNames[0]), args, env, 1));
        std::vector<pid_t> pids;
        for (size_t i = 0; i < windowsNames.size(); ++i) {
            pid_t pid = ReadReady();
            EXPECT_NE(pid, 0);
            pids.push_back(pid);
            m_standIns.push_back(pid);
        }
        m_chains.push_back(std::move(child));
        return pids;
    }

    pid_t ReadReady() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line.rfind("ready ", 0) == 0 ? static_cast<pid_t>(std::stoi(line.substr(6))) : 0;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return 0;
            }
            pollfd fd{m_reader, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
                char chunk[256];
                ssize_t got = read(m_reader, chunk, sizeof(chunk));
                if (got > 0) {
                    m_buffer.append(chunk, static_cast<size_t>(got));
                }
            }
        }
    }

    // Starts Kestrin with `args` in the test's folders; `lang` is the user's
    // language (LANG): "C.UTF-8" reads as 1033, "zh_CN.UTF-8" as 2052.
    bool Start(kestest::CProgramRun& run, const std::vector<std::string>& args,
               const std::string& lang = "C.UTF-8") {
        std::vector<std::string> env = kestest::RunEnvironment(m_folder.Path());
        for (std::string& entry : env) {
            if (entry.compare(0, 5, "LANG=") == 0) {
                entry = "LANG=" + lang;
            }
        }
        env.insert(env.end(), {
                                  "KES_RES_DIR=" + std::string(KES_SOURCE_DIR) + "/res",
                                  "KES_HEADLESS=1",
                                  "KES_CLOCK_SCALE=" + std::to_string(kClockScale),
                                  "KES_WIN32_FILE_NAMES=" + NameMap(),
                                  // A login (a link's starts at once) is refused on loopback at
                                  // once: the service's own host would wait on name look-ups,
                                  // which a closing client's transfer pool waits for in turn.
                                  "KES_ApiScheme=http",
                                  "KES_ApiHostTest=127.0.0.1:" + std::to_string(kestest::ClosedPort()),
                                  "KES_ApiHostOnline=127.0.0.1:" + std::to_string(kestest::ClosedPort()),
                              });
        kestest::InheritEnv(env, {"KES_WIN32_BUS_DIR", "KES_WIN32_BUS_PRIVATE", "DISPLAY", "XAUTHORITY"});
        return run.Start(Program().string(), args, std::move(env));
    }

    fs::path Program() const { return m_programDir / ("Kestrin" + Suffix()); }

    HWND FindLogin() { return FindWindowW(L"SOUIHOST", L"KESTRINLOGIN"); }

    kestest::CTempFolder m_folder{"kes-kestrin"};
    fs::path m_programDir;
    std::string m_fifo;
    int m_reader = -1;
    int m_keeper = -1;
    std::string m_buffer;
    std::vector<pid_t> m_standIns;
    std::vector<std::unique_ptr<kestest::CChildProcess>> m_chains;
};

}  // namespace

TEST_F(KestrinProcessTest, SecondStartRaisesTheFirstAndClosingEndsIt) {
    kestest::CProgramRun first;
    ASSERT_TRUE(Start(first, {}));
    ASSERT_TRUE(first.WaitNext("CLoginLogic::Init: file version 1.0.3.7")) << first.AllText();
    ASSERT_TRUE(first.WaitNext("CLoginDlg::OnInitDialog")) << first.AllText();
    HWND login = FindLogin();
    ASSERT_NE(login, nullptr);
    // Messages that carry this program's addresses come from no other
    // process, the whole one list of them; the live client's close report
    // does.
    for (const KESTRIN::InProcessMessageRange& range : KESTRIN::kInProcessMessages) {
        for (UINT message = range.first; message <= range.last; ++message) {
            EXPECT_FALSE(PostMessageW(login, message, 1, 2)) << message;
            EXPECT_EQ(SendMessageW(login, message, 1, 2), 0) << message;
        }
    }
    EXPECT_TRUE(PostMessageW(login, 1088, 0, 0));
    ShowWindow(login, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(login));

    kestest::CProgramRun second;
    ASSERT_TRUE(Start(second, {}));
    EXPECT_EQ(second.WaitExit(), 0) << second.AllText();
    EXPECT_NE(second.AllText().find("its window raised to the foreground"), std::string::npos)
        << second.AllText();
    EXPECT_FALSE(IsIconic(login));
    EXPECT_TRUE(Alive(first.Pid()));

    // Closing the login window ends the program.
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitNext("login window closed with -1")) << first.AllText();
    EXPECT_EQ(first.WaitExit(), 255) << first.AllText();
}

TEST_F(KestrinProcessTest, AnotherUsersKestrinDoesNotMakeThisOneGiveWay) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "starting a program as another user needs root";
    }
    // The stand-in under the main client's name, run as "nobody".
    std::string folder, why;
    pid_t other = kestest::StartAsOtherUser(
        KES_CLIENT_STANDIN, KesWin32::WideToUtf8(KesWin32::MapFileName(L"Kestrin.exe")), &folder, &why);
    ASSERT_GT(other, 0) << why;
    m_standIns.push_back(other);
    ASSERT_TRUE(Alive(other));

    kestest::CProgramRun mine;
    ASSERT_TRUE(Start(mine, {}));
    ASSERT_TRUE(mine.WaitNext("CLoginDlg::OnInitDialog")) << mine.AllText();
    EXPECT_EQ(mine.AllText().find("another Kestrin runs"), std::string::npos) << mine.AllText();
    HWND login = FindLogin();
    ASSERT_NE(login, nullptr);
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(mine.WaitExit(), 255) << mine.AllText();
    EXPECT_TRUE(Alive(other));
    m_standIns.pop_back();
    kestest::EndOtherUsersProgram(other, folder);
}

TEST_F(KestrinProcessTest, StopSwitchEndsTheClientProgramsButNotItself) {
    // With none of them running there is nothing to end: it leaves all the
    // same, and starts nothing.
    kestest::CProgramRun idle;
    ASSERT_TRUE(Start(idle, {"--stop"}));
    EXPECT_EQ(idle.WaitExit(), 0) << idle.AllText();
    EXPECT_NE(idle.AllText().find("main: --stop, the client programs ended"), std::string::npos);
    EXPECT_EQ(idle.AllText().find("CLoginDlg"), std::string::npos);

    std::vector<pid_t> chain = StartChain({"Kestrin.exe", "KestrinLive.exe", "obs32.exe"});
    std::vector<pid_t> tarvo = StartChain({"TarvoLive.exe"});
    ASSERT_EQ(chain.size(), 3u);
    kestest::CProgramRun stop;
    ASSERT_TRUE(Start(stop, {"--stop"}));
    EXPECT_EQ(stop.WaitExit(), 0) << stop.AllText();
    for (pid_t pid : {chain[0], chain[1], chain[2], tarvo[0]}) {
        EXPECT_TRUE(Gone(pid)) << pid;
    }
    EXPECT_EQ(stop.AllText().find("CLoginDlg"), std::string::npos);
}

TEST_F(KestrinProcessTest, LinkReplacesTheRunningClientAndItsPrograms) {
    std::vector<pid_t> chain = StartChain({"Kestrin.exe", "KestrinLive.exe", "obs32.exe"});
    std::vector<pid_t> unrelated = StartChain({"KestrinLive.exe"});
    kestest::CProgramRun linked;
    ASSERT_TRUE(Start(
        linked, {"kestrinstudent://lessionId=8&lessionName=prototype&token=SECRET_TOKEN_1&secret=SECRET_2"}));
    ASSERT_TRUE(linked.WaitNext("a lesson link replaces the running Kestrin")) << linked.AllText();
    for (pid_t pid : chain) {
        EXPECT_TRUE(Gone(pid)) << pid;
    }
    ASSERT_TRUE(linked.WaitNext("CLoginDlg::OnInitDialog")) << linked.AllText();
    EXPECT_TRUE(Alive(unrelated[0]));
    // The new client goes on 1000 clock ms after the old one ended: 50 ms
    // at this run's clock scale of 20, between the two lines' time stamps.
    int64_t ended = linked.StampMs("this one goes on after 1000 ms");
    int64_t goesOn = linked.StampMs("CLoginLogic::Init: file version");
    ASSERT_GE(ended, 0) << linked.AllText();
    ASSERT_GE(goesOn, 0) << linked.AllText();
    int64_t gap = goesOn >= ended ? goesOn - ended : goesOn + 86400000 - ended;  // across midnight
    EXPECT_GE(gap, 1000 / kClockScale);
    HWND login = FindLogin();
    ASSERT_NE(login, nullptr);
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(linked.WaitExit(), 255) << linked.AllText();
    std::string all = linked.AllText();
    EXPECT_EQ(all.find("SECRET_TOKEN_1"), std::string::npos);
    EXPECT_EQ(all.find("SECRET_2"), std::string::npos);
}

TEST_F(KestrinProcessTest, RestartStartsBesideARunningOneAndRendererLeaves) {
    kestest::CProgramRun first;
    ASSERT_TRUE(Start(first, {}));
    ASSERT_TRUE(first.WaitNext("CLoginDlg::OnInitDialog")) << first.AllText();
    kestest::CProgramRun restarted;
    ASSERT_TRUE(Start(restarted, {"restart"}, "zh_CN.UTF-8"));
    ASSERT_TRUE(restarted.WaitNext("Kestrin Restart!")) << restarted.AllText();
    ASSERT_TRUE(restarted.WaitNext("CLoginDlg::OnInitDialog")) << restarted.AllText();
    EXPECT_TRUE(Alive(first.Pid()));
    // The translation is for every language but Chinese.
    EXPECT_NE(first.AllText().find("translation lang_cn installed"), std::string::npos);
    EXPECT_EQ(restarted.AllText().find("translation lang_cn"), std::string::npos);

    kestest::CProgramRun renderer;
    ASSERT_TRUE(Start(renderer, {"--type=renderer"}));
    EXPECT_EQ(renderer.WaitExit(), 0) << renderer.AllText();
    EXPECT_EQ(renderer.AllText().find("CLoginLogic::Init"), std::string::npos);

    for (kestest::CProgramRun* run : {&first, &restarted}) {
        kill(run->Pid(), SIGTERM);
    }
}

TEST_F(KestrinProcessTest, ClientProcessesOfThisClientOnly) {
    // One live client and one homework client started by this client, one
    // live client of the same name that it did not start.
    std::wstring live = KesWin32::Utf8ToWide(StandIn("KestrinLive.exe"));
    std::wstring tarvo = KesWin32::Utf8ToWide(StandIn("TarvoLive.exe"));
    std::vector<pid_t> ours;
    for (const std::wstring& program : {live, tarvo}) {
        std::wstring line = L"\"" + program + L"\" --ready \"" + KesWin32::Utf8ToWide(m_fifo) + L"\"";
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(StartProcess(line.c_str(), &info, false, true, nullptr));
        EXPECT_EQ(info.hProcess, nullptr);  // closed as asked
        pid_t pid = ReadReady();
        ASSERT_EQ(pid, static_cast<pid_t>(info.dwProcessId));
        m_standIns.push_back(pid);
        ours.push_back(pid);
    }
    std::vector<pid_t> other = StartChain({"KestrinLive.exe"});
    EXPECT_FALSE(StartProcess(L"", nullptr, true, true, nullptr));

    EXPECT_TRUE(FindClientProcess(false));
    EXPECT_TRUE(Alive(ours[0]));
    EXPECT_TRUE(FindClientProcess(true));
    EXPECT_TRUE(Gone(ours[0]));
    EXPECT_TRUE(Gone(ours[1]));
    EXPECT_TRUE(Alive(other[0]));
    // Only the one it did not start is left: none of this client's runs.
    EXPECT_FALSE(FindClientProcess(false));
}
