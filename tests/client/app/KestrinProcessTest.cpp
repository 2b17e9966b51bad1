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
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CChildProcess.h"
#include "CLoopbackHttpServer.h"
#include "ClientProcess.h"
#include "CTempFolder.h"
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

    class CRun {
    public:
        // lang: the user's language (LANG); "C.UTF-8" reads as 1033, "zh_CN.UTF-8" as 2052.
        bool Start(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
                   const std::string& lang = "C.UTF-8") {
            std::vector<std::string> env = {
                "KES_LOG_STDERR=1",
                "KES_LOG_DIR=" + (folder / "logs").string(),
                "HOME=" + (folder / "home").string(),
                "TMPDIR=" + (folder / "tmp").string(),
                "KES_REGISTRY_FILE=" + (folder / "registry.json").string(),
                "KES_RUNTIME_DIR=" + (folder / "run").string(),
                "KES_RES_DIR=" + std::string(KES_SOURCE_DIR) + "/res",
                "LANG=" + lang,
                "KES_HEADLESS=1",
                "KES_CLOCK_SCALE=" + std::to_string(kClockScale),
                "KES_WIN32_FILE_NAMES=" + NameMap(),
                // A login (a link's starts at once) is refused on loopback at
                // once: the service's own host would wait on name look-ups,
                // which a closing client's transfer pool waits for in turn.
                "KES_ApiScheme=http",
                "KES_ApiHostTest=127.0.0.1:" + std::to_string(kestest::ClosedPort()),
                "KES_ApiHostOnline=127.0.0.1:" + std::to_string(kestest::ClosedPort()),
            };
            kestest::InheritEnv(env, {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH",
                                      "KES_WIN32_BUS_DIR", "KES_WIN32_BUS_PRIVATE", "DISPLAY", "XAUTHORITY"});
            return m_child.StartExact(program.string(), args, std::move(env), 2);
        }
        pid_t Pid() const { return m_child.Pid(); }
        bool WaitFor(const std::string& text) {
            for (; m_checked < m_lines.size(); ++m_checked) {
                if (m_lines[m_checked].find(text) != std::string::npos) {
                    ++m_checked;
                    return true;
                }
            }
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
            while (!m_ended) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    return false;
                }
                std::string line;
                auto result = m_child.NextLine(line, static_cast<int>(left.count()));
                if (result == kestest::CChildProcess::ReadResult::End) {
                    m_ended = true;
                } else if (result == kestest::CChildProcess::ReadResult::Line) {
                    m_lines.push_back(line);
                    if (line.find(text) != std::string::npos) {
                        m_checked = m_lines.size();
                        return true;
                    }
                } else {
                    return false;
                }
            }
            return false;
        }
        int WaitExit() {
            while (!m_ended && WaitFor("\x01never")) {
            }
            return m_ended ? m_child.Finish() : -1;
        }
        // The time stamp (milliseconds of the day) of the first line holding
        // `text`; -1 when there is none.
        int64_t StampMs(const std::string& text) const {
            for (const std::string& line : m_lines) {
                int hours = 0;
                int minutes = 0;
                int seconds = 0;
                int millis = 0;
                if (line.find(text) != std::string::npos &&
                    sscanf(line.c_str(), "%*d-%*d-%*d %d:%d:%d.%d", &hours, &minutes, &seconds, &millis) ==
                        4) {
                    return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millis;
                }
            }
            return -1;
        }
        std::string AllText() const {
            std::string all;
            for (const auto& line : m_lines) {
                all += line + "\n";
            }
            return all;
        }

    private:
        kestest::CChildProcess m_child;
        std::vector<std::string> m_lines;
        size_t m_checked = 0;
        bool m_ended = false;
    };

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
    CRun first;
    ASSERT_TRUE(first.Start(Program(), {}, m_folder.Path()));
    ASSERT_TRUE(first.WaitFor("CLoginLogic::Init: file version 1.0.3.7")) << first.AllText();
    ASSERT_TRUE(first.WaitFor("CLoginDlg::OnInitDialog")) << first.AllText();
    HWND login = FindLogin();
    ASSERT_NE(login, nullptr);
    // Messages that carry this program's addresses come from no other
    // process; the live client's close report does.
    EXPECT_FALSE(PostMessageW(login, 1062, 1, 2));
    EXPECT_FALSE(PostMessageW(login, 1030, 0, 3));
    EXPECT_TRUE(PostMessageW(login, 1088, 0, 0));
    ShowWindow(login, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(login));

    CRun second;
    ASSERT_TRUE(second.Start(Program(), {}, m_folder.Path()));
    EXPECT_EQ(second.WaitExit(), 0) << second.AllText();
    EXPECT_NE(second.AllText().find("its window raised to the foreground"), std::string::npos)
        << second.AllText();
    EXPECT_FALSE(IsIconic(login));
    EXPECT_TRUE(Alive(first.Pid()));

    // Closing the login window ends the program.
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitFor("login window closed with -1")) << first.AllText();
    EXPECT_EQ(first.WaitExit(), 255) << first.AllText();
}

TEST_F(KestrinProcessTest, StopSwitchEndsTheClientProgramsButNotItself) {
    // With none of them running there is nothing to end: it leaves all the
    // same, and starts nothing.
    CRun idle;
    ASSERT_TRUE(idle.Start(Program(), {"--stop"}, m_folder.Path()));
    EXPECT_EQ(idle.WaitExit(), 0) << idle.AllText();
    EXPECT_NE(idle.AllText().find("main: --stop, the client programs ended"), std::string::npos);
    EXPECT_EQ(idle.AllText().find("CLoginDlg"), std::string::npos);

    std::vector<pid_t> chain = StartChain({"Kestrin.exe", "KestrinLive.exe", "obs32.exe"});
    std::vector<pid_t> tarvo = StartChain({"TarvoLive.exe"});
    ASSERT_EQ(chain.size(), 3u);
    CRun stop;
    ASSERT_TRUE(stop.Start(Program(), {"--stop"}, m_folder.Path()));
    EXPECT_EQ(stop.WaitExit(), 0) << stop.AllText();
    for (pid_t pid : {chain[0], chain[1], chain[2], tarvo[0]}) {
        EXPECT_TRUE(Gone(pid)) << pid;
    }
    EXPECT_EQ(stop.AllText().find("CLoginDlg"), std::string::npos);
}

TEST_F(KestrinProcessTest, LinkReplacesTheRunningClientAndItsPrograms) {
    std::vector<pid_t> chain = StartChain({"Kestrin.exe", "KestrinLive.exe", "obs32.exe"});
    std::vector<pid_t> unrelated = StartChain({"KestrinLive.exe"});
    CRun linked;
    ASSERT_TRUE(linked.Start(
        Program(),
        {"kestrinstudent://lessionId=8&lessionName=prototype&token=SECRET_TOKEN_1&secret=SECRET_2"},
        m_folder.Path()));
    ASSERT_TRUE(linked.WaitFor("a lesson link replaces the running Kestrin")) << linked.AllText();
    for (pid_t pid : chain) {
        EXPECT_TRUE(Gone(pid)) << pid;
    }
    ASSERT_TRUE(linked.WaitFor("CLoginDlg::OnInitDialog")) << linked.AllText();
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
    CRun first;
    ASSERT_TRUE(first.Start(Program(), {}, m_folder.Path()));
    ASSERT_TRUE(first.WaitFor("CLoginDlg::OnInitDialog")) << first.AllText();
    CRun restarted;
    ASSERT_TRUE(restarted.Start(Program(), {"restart"}, m_folder.Path(), "zh_CN.UTF-8"));
    ASSERT_TRUE(restarted.WaitFor("Kestrin Restart!")) << restarted.AllText();
    ASSERT_TRUE(restarted.WaitFor("CLoginDlg::OnInitDialog")) << restarted.AllText();
    EXPECT_TRUE(Alive(first.Pid()));
    // The translation is for every language but Chinese.
    EXPECT_NE(first.AllText().find("translation lang_cn installed"), std::string::npos);
    EXPECT_EQ(restarted.AllText().find("translation lang_cn"), std::string::npos);

    CRun renderer;
    ASSERT_TRUE(renderer.Start(Program(), {"--type=renderer"}, m_folder.Path()));
    EXPECT_EQ(renderer.WaitExit(), 0) << renderer.AllText();
    EXPECT_EQ(renderer.AllText().find("CLoginLogic::Init"), std::string::npos);

    for (CRun* run : {&first, &restarted}) {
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
