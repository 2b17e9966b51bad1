// idle_bench: one KestrinLive teacher's client in a lesson of its own (the
// lesson service, a private broker), headless (KES_HEADLESS=1) and drawn on
// an X display (Xvfb when DISPLAY is not set), the two side by side over the
// same window, in a few rounds. Once both clients have joined their channels
// and settled, their CPU time (user + system, from /proc) is read over an
// idle window of W seconds and summed over the rounds; the browser engine's helper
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
// Rounds of the pair; the CPU of all rounds counts.
const int kRounds = 2;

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

// One lesson with its teacher's client, headless or drawn, started and
// joined; its CPU is read by the round that holds it.
struct Lesson {
    kestest::CLessonRun run;
    kestest::CProgramRun* teacher = nullptr;
    pid_t pid = 0;
    std::vector<pid_t> helpers;
    uint64_t before = 0;
    uint64_t helpersBefore = 0;
};

bool StartLesson(Lesson& lesson, bool drawn, IdleRun& result) {
    // The client takes KES_HEADLESS from this program's environment when
    // it starts.
    if (drawn) {
        unsetenv("KES_HEADLESS");
    } else {
        setenv("KES_HEADLESS", "1", 1);
    }
    if (!lesson.run.Start()) {
        result.problem = lesson.run.Error();
        return false;
    }
    lesson.teacher = lesson.run.StartClient("teacher");
    if (lesson.teacher == nullptr) {
        result.problem = "the teacher's client did not start";
        return false;
    }
    return true;
}

bool Joined(Lesson& lesson, IdleRun& result) {
    if (!lesson.teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(", 1, std::chrono::seconds(90))) {
        result.problem = "the teacher did not join the channel";
        return false;
    }
    return true;
}

void ReadBefore(Lesson& lesson) {
    lesson.pid = lesson.teacher->Pid();
    lesson.helpers = Descendants(lesson.pid);
    CpuTicks(lesson.pid, &lesson.before);
    for (pid_t helper : lesson.helpers) {
        uint64_t ticks = 0;
        lesson.helpersBefore += CpuTicks(helper, &ticks) ? ticks : 0;
    }
}

void ReadAfter(Lesson& lesson, IdleRun& result) {
    uint64_t after = 0, helpersAfter = 0;
    const bool alive = CpuTicks(lesson.pid, &after);
    for (pid_t helper : lesson.helpers) {
        uint64_t ticks = 0;
        helpersAfter += CpuTicks(helper, &ticks) ? ticks : 0;
    }
    if (!alive) {
        result.problem = "the teacher's client ended during the idle window";
        return;
    }
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    result.clientSeconds = static_cast<double>(after - lesson.before) / hz;
    result.helperSeconds =
        static_cast<double>(helpersAfter > lesson.helpersBefore ? helpersAfter - lesson.helpersBefore : 0) /
        hz;
    result.ok = true;
}

// One round: a headless and a drawn lesson side by side, idle over the same
// window, so that the machine's load falls on both alike.
void RunRound(int seconds, IdleRun& headless, IdleRun& drawn) {
    Lesson headlessLesson, drawnLesson;
    if (!StartLesson(headlessLesson, false, headless) || !StartLesson(drawnLesson, true, drawn) ||
        !Joined(headlessLesson, headless) || !Joined(drawnLesson, drawn)) {
        headlessLesson.run.StopAll();
        drawnLesson.run.StopAll();
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    ReadBefore(headlessLesson);
    ReadBefore(drawnLesson);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ReadAfter(headlessLesson, headless);
    ReadAfter(drawnLesson, drawn);
    headlessLesson.run.StopAll();
    drawnLesson.run.StopAll();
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
    printf(
        "idle_bench: a headless and a drawn teacher's client side by side, %d rounds of an idle window of "
        "%d s after %d s settling\n",
        kRounds, seconds, kSettleSeconds);
    fflush(stdout);
    IdleRun headless, drawn;
    headless.ok = drawn.ok = true;
    int status = 0;
    for (int round = 1; round <= kRounds && status == 0; ++round) {
        IdleRun h, d;
        RunRound(seconds, h, d);
        for (const auto& [name, r] : {std::pair<const char*, const IdleRun&>{"headless", h}, {"drawn", d}}) {
            if (!r.ok) {
                printf("  round %d %-8s  FAILED: %s\n", round, name, r.problem.c_str());
                status = 1;
                continue;
            }
            printf(
                "  round %d %-8s  client %.3f s CPU (%.2f %% of one core)   engine helpers beside it %.3f "
                "s\n",
                round, name, r.clientSeconds, 100.0 * r.clientSeconds / seconds, r.helperSeconds);
        }
        headless.clientSeconds += h.clientSeconds;
        drawn.clientSeconds += d.clientSeconds;
    }
    KesDrawnTesting::StopPrivateDisplay(display);
    if (status != 0) {
        return status;
    }
    // Below a tick of difference the two cannot be told apart.
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double ratio = headless.clientSeconds > 0 ? drawn.clientSeconds / headless.clientSeconds : 0;
    const bool met = drawn.clientSeconds <= headless.clientSeconds * kTargetRatio + tick;
    printf("  all rounds: headless %.3f s, drawn %.3f s CPU\n", headless.clientSeconds, drawn.clientSeconds);
    printf("  drawn / headless: %.2f  (target <= %.2f, give or take one clock tick of %.0f ms: %s)\n", ratio,
           kTargetRatio, tick * 1000, met ? "MET" : "MISSED");
    return 0;
}
