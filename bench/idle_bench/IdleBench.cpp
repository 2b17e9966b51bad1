// idle_bench: one KestrinLive teacher's client in a lesson of its own (the
// lesson service, a private broker), run twice: headless (KES_HEADLESS=1) and
// drawn on an X display (Xvfb when DISPLAY is not set). Once the client has
// joined its channel and settled, its CPU time (user + system, from /proc)
// is read over an idle window of W seconds; the browser engine's helper
// processes are shown beside it, not counted. Target: drawn at most 10 %
// over headless.
//
//   idle_bench [--seconds W]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CChildProcess.h"
#include "CLessonRun.h"
#include "DrawnWindows.h"

namespace {

const double kTargetRatio = 1.10;
// The lesson's start-up work (pages loading, the first frames) passes first.
const int kSettleSeconds = 3;

// utime + stime of one process, in clock ticks; false when it is gone.
bool CpuTicks(pid_t pid, uint64_t* ticks) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return false;
    }
    // The name in parentheses may hold blanks: the fields follow its end.
    size_t end = line.rfind(')');
    if (end == std::string::npos) {
        return false;
    }
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) {
            utime = std::strtoull(field.c_str(), nullptr, 10);
        } else if (k == 15) {
            stime = std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    *ticks = utime + stime;
    return true;
}

// Every process below `root`, at this moment.
std::vector<pid_t> Descendants(pid_t root) {
    std::vector<pid_t> found{root};
    for (size_t at = 0; at < found.size(); ++at) {
        std::ifstream in("/proc/" + std::to_string(found[at]) + "/task/" + std::to_string(found[at]) +
                         "/children");
        pid_t child = 0;
        while (in >> child) {
            found.push_back(child);
        }
    }
    found.erase(found.begin());
    return found;
}

struct IdleRun {
    bool ok = false;
    std::string problem;
    double clientSeconds = 0;  // CPU seconds of the client over the window
    double helperSeconds = 0;  // of its helper processes
};

IdleRun RunIdle(bool drawn, int seconds) {
    IdleRun result;
    if (drawn) {
        unsetenv("KES_HEADLESS");
    } else {
        setenv("KES_HEADLESS", "1", 1);
    }
    kestest::CLessonRun run;
    if (!run.Start()) {
        result.problem = run.Error();
        return result;
    }
    kestest::CProgramRun* teacher = run.StartClient("teacher");
    if (teacher == nullptr) {
        result.problem = "the teacher's client did not start";
        return result;
    }
    if (!teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(", 1, std::chrono::seconds(90))) {
        result.problem = "the teacher did not join the channel";
        run.StopAll();
        return result;
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    const pid_t pid = teacher->Pid();
    const std::vector<pid_t> helpers = Descendants(pid);
    uint64_t before = 0, after = 0, helpersBefore = 0, helpersAfter = 0;
    CpuTicks(pid, &before);
    for (pid_t helper : helpers) {
        uint64_t ticks = 0;
        helpersBefore += CpuTicks(helper, &ticks) ? ticks : 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const bool alive = CpuTicks(pid, &after);
    for (pid_t helper : helpers) {
        uint64_t ticks = 0;
        helpersAfter += CpuTicks(helper, &ticks) ? ticks : 0;
    }
    run.StopAll();
    if (!alive) {
        result.problem = "the teacher's client ended during the idle window";
        return result;
    }
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    result.clientSeconds = static_cast<double>(after - before) / hz;
    result.helperSeconds =
        static_cast<double>(helpersAfter > helpersBefore ? helpersAfter - helpersBefore : 0) / hz;
    result.ok = true;
    return result;
}

// A private virtual display when none is set (0 when one is; -1 when Xvfb
// does not start).
int StartDisplay() {
    if (getenv("DISPLAY") != nullptr && *getenv("DISPLAY") != '\0') {
        return 0;
    }
    return KesDrawnTesting::StartPrivateDisplay("1366x768x24");
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--seconds") == 0 && k + 1 < argc) {
            seconds = std::atoi(argv[++k]);
        } else {
            fprintf(stderr, "usage: idle_bench [--seconds W]\n");
            return 2;
        }
    }
    if (seconds < 1 || seconds > 600) {
        fprintf(stderr, "idle_bench: --seconds must be 1..600\n");
        return 2;
    }
    const int display = StartDisplay();
    if (display < 0) {
        fprintf(stderr, "idle_bench: no DISPLAY and Xvfb cannot start\n");
        return 1;
    }
    printf("idle_bench: one teacher's client, idle window %d s after %d s settling\n", seconds,
           kSettleSeconds);
    fflush(stdout);
    const IdleRun headless = RunIdle(false, seconds);
    const IdleRun drawn = RunIdle(true, seconds);
    KesDrawnTesting::StopPrivateDisplay(display);
    int status = 0;
    for (const auto& [name, r] :
         {std::pair<const char*, const IdleRun&>{"headless", headless}, {"drawn", drawn}}) {
        if (!r.ok) {
            printf("  %-8s  FAILED: %s\n", name, r.problem.c_str());
            status = 1;
            continue;
        }
        printf("  %-8s  client %.3f s CPU (%.2f %% of one core)   engine helpers beside it %.3f s\n", name,
               r.clientSeconds, 100.0 * r.clientSeconds / seconds, r.helperSeconds);
    }
    if (status != 0) {
        return status;
    }
    // Below a tick of difference the two cannot be told apart.
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double ratio = headless.clientSeconds > 0 ? drawn.clientSeconds / headless.clientSeconds : 0;
    const bool met = drawn.clientSeconds <= headless.clientSeconds * kTargetRatio + tick;
    printf("  drawn / headless: %.2f  (target <= %.2f, give or take one clock tick of %.0f ms: %s)\n", ratio,
           kTargetRatio, tick * 1000, met ? "MET" : "MISSED");
    return 0;
}
