// day_bench: what Kestrin adds to a student's way into the lesson. The
// lesson service, a private broker, the teacher and student 2 in
// KestrinLive, and student 1's machine folder (CStudentMachine). Round 0
// is the student's first day on that machine: the scripted user logs in,
// passes the device check and installs the lesson's tool, and the schedule
// page starts KestrinLive. Then, in each of the measured rounds, on the
// same machine folder:
// - through Kestrin: from Kestrin's start (the scripted user logs in) to
//   student 1's KestrinLive logging the first remote frame of student 2;
//   Kestrin's own share is its start to KestrinLive's creation (the
//   process's start time);
// - directly: KestrinLive started with the same arguments Kestrin gave it
//   in round 0, to the same line.
// Each live client is closed as its user would (so that it says it quit
// the class room, and the schedule page asks for the lesson again next
// round); what is left of the machine is then ended by SIGKILL, by pid,
// instead of waiting out the media engine's 30 s release. A step that
// fails keeps what tells why: student 1's log folder, the output of the
// round's program (Kestrin's with its KestrinLive's, or KestrinLive's) and
// the service's, copied to a folder that the failure line names.
//
//   day_bench [--rounds N] [--keep]
//
// It needs an X display (scripts/bench.sh gives it a virtual one when
// DISPLAY is not set). Run it from a Release build.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CLessonRun.h"
#include "CStudentMachine.h"
#include "CTempFolder.h"
#include "TestFiles.h"
#include "LessonLog.h"

using lessonbench::LogStampMs;
using lessonbench::Percentile;
using lessonbench::WallNowMs;

namespace {

const double kAddedTargetSeconds = 2.5;  // Kestrin's cost above a direct start, at the median
const char kDeviceCheckApp[] = "kes-day-device-check";
const char kFirstFrame[] = "CLiveDlg::OnFirstRemoteVideoFrame(20003)";
const char kQuit[] = "POST /AG/quitClassRoom 200 student1";

std::vector<std::string> ArgumentsOf(pid_t pid) {
    std::string line = kestest::ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    std::string item;
    std::istringstream in(line);
    while (std::getline(in, item, '\0')) {
        args.push_back(item);
    }
    if (!args.empty()) {
        args.erase(args.begin());  // the program
    }
    return args;
}

// The process's creation on the wall clock, from its start time since boot
// (clock ticks) read against the boot clock now; -1 when it is gone.
int64_t CreatedWallMs(pid_t pid) {
    std::string stat = kestest::ReadAll("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    if (!fields) {
        return -1;
    }
    const int64_t ticks = std::strtoll(field.c_str(), nullptr, 10);
    struct timespec boot;
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const int64_t bootNowMs = static_cast<int64_t>(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    const int64_t startedMs = ticks * 1000 / sysconf(_SC_CLK_TCK);
    return WallNowMs() - (bootNowMs - startedMs);
}

// The stamp of the first line that holds `text`; -1 when none does.
int64_t StampOf(kestest::CProgramRun& program, const std::string& text) {
    for (const std::string& line : program.Lines().Lines()) {
        if (line.find(text) != std::string::npos) {
            return LogStampMs(line);
        }
    }
    return -1;
}

struct RoundTiming {
    bool ok = false;
    std::string problem;
    std::string logs;          // where a failed round's logs were kept
    double totalSeconds = -1;  // start to the first frame of student 2
    double shareSeconds = -1;  // Kestrin: start to KestrinLive's creation
    int liveStarts = 0;        // live clients Kestrin started in the round
};

class CDayBench {
public:
    explicit CDayBench(bool keep) : m_keep(keep) {}

    bool Start();
    bool FirstDay();
    RoundTiming ThroughKestrin(int round);
    RoundTiming Directly(int round);
    void Finish();
    const std::string& Error() const { return m_error; }
    std::string LogsFolder() const { return m_folder.File("student1/Logs"); }
    // Copies student 1's logs, the output of the step's program and the
    // service's out of the bench's folder, which goes when it ends; returns
    // the copy's folder.
    std::string KeepLogs(const std::string& label);

private:
    bool _Fail(const std::string& why) {
        _Remember();
        m_error = why;
        return false;
    }
    // The step's program, started on student 1's machine; its output is
    // read before the machine's programs end (they go with it).
    void _Started(kestest::CProgramRun* program) {
        m_current = program;
        m_outputName.clear();
        m_output.clear();
    }
    void _Remember() {
        if (m_current != nullptr) {
            m_outputName = m_current->Name();
            m_output = m_current->AllText();
        }
    }
    void _KillAll() {
        _Remember();
        m_current = nullptr;
        m_machine->KillAll();
    }
    // Closes the round's live clients as their user would, waits until the
    // service has heard each quit the class room, then ends the rest of
    // the machine by pid.
    bool _EndRound(const std::vector<pid_t>& live);

    bool m_keep;
    kestest::CTempFolder m_folder{"kes-day-bench"};
    std::unique_ptr<kestest::CLessonRun> m_run;
    std::unique_ptr<kestest::CStudentMachine> m_machine;
    kestest::CProgramRun* m_teacher = nullptr;
    kestest::CProgramRun* m_student2 = nullptr;
    std::string m_script;
    std::string m_password;
    std::vector<std::string> m_liveArgs;
    kestest::CProgramRun* m_current = nullptr;  // the step's program while it runs
    std::string m_outputName;                   // its name and output, read before it ended
    std::string m_output;
    int m_quits = 0;
    std::string m_error;
};

bool CDayBench::Start() {
    kestest::LessonRunOptions options;
    // The schedule page asks again only after a live client of a busy
    // machine has had the time to show its window.
    options.pageQuery = "askAgainMs=15000";
    options.serviceArgs = {"--logins", m_folder.File("logins.txt"), "--second-app-id", kDeviceCheckApp};
    m_run.reset(new kestest::CLessonRun(options));
    if (!m_run->Start()) {
        return _Fail(m_run->Error());
    }
    m_teacher = m_run->StartClient("teacher");
    m_student2 = m_run->StartClient("student2");
    if (m_teacher == nullptr || m_student2 == nullptr ||
        !m_teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20001)") ||
        !m_student2->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20003)")) {
        return _Fail("the teacher and student 2 did not join");
    }
    std::string phone;
    if (!kestest::CStudentMachine::ReadLogin(m_folder.File("logins.txt"), "student1", &phone, &m_password)) {
        return _Fail("the service wrote no login for student 1");
    }
    m_script = m_folder.Write("student_day.json", kestest::CStudentMachine::DayScript(phone, m_password));
    kestest::StudentMachineSetup setup;
    setup.folder = m_folder.File("student1");
    setup.serviceAddress = m_run->ServiceAddress();
    setup.brokerAddress = m_run->Broker().Address();
    setup.rtcAppId = kestest::CStudentMachine::RtcAppOf(m_run->Accounts());
    setup.secondAppId = kDeviceCheckApp;
    setup.uiScript = m_script;
    m_machine.reset(new kestest::CStudentMachine(setup));
    if (!m_machine->Prepare()) {
        return _Fail(m_machine->Error());
    }
    return true;
}

bool CDayBench::FirstDay() {
    kestest::CProgramRun* kestrin = m_machine->StartKestrin();
    _Started(kestrin);
    if (kestrin == nullptr) {
        return _Fail("Kestrin did not start");
    }
    if (!m_run->WaitService("device report student1 checkResult 1", 1, 180)) {
        return _Fail("the device check did not pass");
    }
    if (!kestrin->WaitFor("CPluginManagerEx::OnInstallState plug-in 1 version", 1,
                          std::chrono::seconds(120))) {
        return _Fail("Code::Blocks was not installed");
    }
    if (!kestrin->WaitFor(kFirstFrame, 1, std::chrono::seconds(120))) {
        return _Fail("student 1 did not see student 2 through Kestrin");
    }
    std::vector<pid_t> live = m_machine->LiveClients();
    if (live.empty()) {
        return _Fail("no live client on student 1's machine");
    }
    m_liveArgs = ArgumentsOf(live.back());
    if (m_liveArgs.empty()) {
        return _Fail("the live client's arguments cannot be read");
    }
    // From now on the scripted user only logs in: the login window shows
    // the account it remembers, the user types the password and clicks;
    // the device check and the install are done on this machine.
    m_folder.Write("student_day.json",
                   R"({"program": "Kestrin", "steps": [)"
                   R"({"window": "XML_LOGIN", "control": "editPass", "action": "type", "text": ")" +
                       m_password +
                       R"(", "timeout": 60000},)"
                       R"({"window": "XML_LOGIN", "control": "btn_login", "action": "click"}]})"
                       "\n");
    return _EndRound(live);
}

RoundTiming CDayBench::ThroughKestrin(int number) {
    RoundTiming round;
    const int64_t startMs = WallNowMs();
    kestest::CProgramRun* kestrin = m_machine->StartKestrin();
    _Started(kestrin);
    if (kestrin == nullptr) {
        round.problem = "Kestrin did not start";
        return round;
    }
    if (!kestrin->WaitFor(kFirstFrame, 1, std::chrono::seconds(90))) {
        round.problem = "no first frame of student 2 through Kestrin";
        _KillAll();
        round.logs = KeepLogs("round" + std::to_string(number) + "-kestrin");
        return round;
    }
    std::vector<pid_t> live = m_machine->LiveClients();
    int64_t createdMs = -1;
    for (pid_t pid : live) {
        int64_t created = CreatedWallMs(pid);
        createdMs = createdMs < 0 ? created : std::min(createdMs, created);
    }
    round.liveStarts = kestrin->Count("Join step: start");
    const int64_t frameMs = StampOf(*kestrin, kFirstFrame);
    if (createdMs >= 0 && frameMs >= 0) {
        round.ok = true;
        round.totalSeconds = static_cast<double>(frameMs - startMs) / 1000.0;
        round.shareSeconds = static_cast<double>(createdMs - startMs) / 1000.0;
    } else {
        round.problem = "the first frame's stamp or the live client's start was not read";
    }
    if (!_EndRound(live)) {
        round.ok = false;
        round.problem = m_error;
    }
    if (!round.ok) {
        round.logs = KeepLogs("round" + std::to_string(number) + "-kestrin");
    }
    return round;
}

RoundTiming CDayBench::Directly(int number) {
    RoundTiming round;
    const int64_t startMs = WallNowMs();
    kestest::CProgramRun* live = m_machine->StartLive(m_liveArgs);
    _Started(live);
    if (live == nullptr) {
        round.problem = "KestrinLive did not start";
        return round;
    }
    if (!live->WaitFor(kFirstFrame, 1, std::chrono::seconds(120))) {
        round.problem = "no first frame of student 2 directly";
        _KillAll();
        round.logs = KeepLogs("round" + std::to_string(number) + "-direct");
        return round;
    }
    const int64_t frameMs = StampOf(*live, kFirstFrame);
    if (frameMs >= 0) {
        round.ok = true;
        round.totalSeconds = static_cast<double>(frameMs - startMs) / 1000.0;
    } else {
        round.problem = "the first frame's stamp was not read";
    }
    if (!_EndRound(m_machine->LiveClients())) {
        round.ok = false;
        round.problem = m_error;
    }
    if (!round.ok) {
        round.logs = KeepLogs("round" + std::to_string(number) + "-direct");
    }
    return round;
}

std::string CDayBench::KeepLogs(const std::string& label) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path kept =
        fs::temp_directory_path() / ("kes-day-bench-" + std::to_string(getpid()) + "-" + label);
    fs::create_directories(kept, error);
    fs::copy(LogsFolder(), kept / "student1-Logs", fs::copy_options::recursive, error);
    _Remember();
    if (!m_outputName.empty()) {
        std::ofstream(kept / (m_outputName + ".txt")) << m_output;
    }
    if (m_run) {
        std::ofstream(kept / "service.txt") << m_run->ServiceLines().AllText();
    }
    return kept.string();
}

bool CDayBench::_EndRound(const std::vector<pid_t>& live) {
    for (pid_t pid : live) {
        kill(pid, SIGTERM);
    }
    m_quits += static_cast<int>(live.size());
    bool quit = m_run->WaitService(kQuit, m_quits, 60);
    _KillAll();
    // Bounded: SIGKILL leaves nothing that could hold on.
    for (int i = 0; i < 200 && !m_machine->Processes().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!m_machine->Processes().empty()) {
        return _Fail("student 1's machine did not end");
    }
    // A quit that never came leaves the student "entered": the schedule
    // page would not ask for the lesson again.
    return quit || _Fail("the service did not hear student 1 quit the class room");
}

void CDayBench::Finish() {
    if (m_machine) {
        _KillAll();
    }
    if (m_keep) {
        std::error_code error;
        std::filesystem::path kept =
            std::filesystem::temp_directory_path() / ("kes-day-bench-logs-" + std::to_string(getpid()));
        std::filesystem::copy(LogsFolder(), kept, std::filesystem::copy_options::recursive, error);
        printf("student 1's logs: %s\n", kept.c_str());
    }
    if (m_run) {
        m_run->StopAll();
    }
}

double Median(const std::vector<double>& values) {
    return Percentile(values, 0.5);
}

int Usage() {
    fprintf(stderr,
            "usage: day_bench [--rounds N] [--keep]\n  N 1..50 (default 5); --keep keeps student 1's logs\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--keep") {
            keep = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1 || value > 50) {
                return Usage();
            }
            rounds = static_cast<int>(value);
        } else {
            return Usage();
        }
    }
    if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == '\0') {
        fprintf(stderr,
                "day_bench: needs an X display (xvfb-run -a day_bench, or scripts/bench.sh day_bench)\n");
        return 2;
    }
    printf("day_bench: %d rounds of student 1 entering the lesson through Kestrin and directly\n", rounds);
    fflush(stdout);
    CDayBench bench(keep);
    auto started = std::chrono::steady_clock::now();
    if (!bench.Start() || !bench.FirstDay()) {
        printf("PROBLEM: %s\n", bench.Error().c_str());
        printf("logs kept in %s\n", bench.KeepLogs("round0").c_str());
        bench.Finish();
        return 1;
    }
    printf("round 0 (login, device check, install, lesson): %.1f s\n",
           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    printf("%6s %12s %14s %14s %12s\n", "round", "Kestrin s", "its share s", "live part s", "direct s");
    fflush(stdout);
    std::vector<double> through, share, livePart, direct;
    bool ok = true;
    for (int r = 1; r <= rounds; ++r) {
        RoundTiming viaKestrin = bench.ThroughKestrin(r);
        RoundTiming alone = bench.Directly(r);
        if (!viaKestrin.ok || !alone.ok) {
            const RoundTiming& failed = !viaKestrin.ok ? viaKestrin : alone;
            printf("%6d PROBLEM: %s%s%s\n", r, failed.problem.c_str(),
                   failed.logs.empty() ? "" : "; logs kept in ", failed.logs.c_str());
            fflush(stdout);
            ok = false;
            continue;
        }
        through.push_back(viaKestrin.totalSeconds);
        share.push_back(viaKestrin.shareSeconds);
        livePart.push_back(viaKestrin.totalSeconds - viaKestrin.shareSeconds);
        direct.push_back(alone.totalSeconds);
        printf("%6d %12.2f %14.2f %14.2f %12.2f%s\n", r, viaKestrin.totalSeconds, viaKestrin.shareSeconds,
               viaKestrin.totalSeconds - viaKestrin.shareSeconds, alone.totalSeconds,
               viaKestrin.liveStarts > 1 ? "  (Kestrin started the live client more than once)" : "");
        fflush(stdout);
    }
    bench.Finish();
    if (through.empty()) {
        printf("no round completed\n");
        return 1;
    }
    const double added = Median(through) - Median(direct);
    printf(
        "medians over %zu rounds: through Kestrin %.2f s (Kestrin's own share %.2f s, KestrinLive's part "
        "%.2f s),"
        " directly %.2f s\n",
        through.size(), Median(through), Median(share), Median(livePart), Median(direct));
    printf("ratio Kestrin / direct: %.2f\n", Median(through) / Median(direct));
    printf("Kestrin adds at the median: %.2f s  (target <= %.1f s: %s)\n", added, kAddedTargetSeconds,
           added <= kAddedTargetSeconds ? "met" : "MISSED");
    return ok ? 0 : 1;
}
