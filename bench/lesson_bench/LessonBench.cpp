// lesson_bench: a whole lesson on this machine (the lesson service, a private
// broker, KestrinLive for one teacher and N students, real pages in the
// browser engine), measured from the outside:
// - launch to all joined: from the start of the first client until every
//   client has logged "CLiveDlg::OnEIDUserJoined(<uid>)" for every other;
// - page turns: the teacher's courseware turns slides through the page
//   bridge; each turn's latency runs from the teacher's send
//   ("CLoginLogic::_SendMsgThread[...]") to each student's handling
//   ("DealMsg( msgId = ...)"), matched by message id, both read from the log
//   stamps of one clock. The session's 100 ms minimum gap between sends lies
//   before the send, so it is not in that latency; it is shown apart.
//   Beside it, bare libmosquitto publish-to-receive on the same broker, QoS
//   1, one subscriber per student;
// - an idle lesson with video from every participant: resident memory and
//   CPU of each KestrinLive over a window, the browser engine's processes
//   and our render sub-processes (its descendants) beside it, and the
//   client with them (the target counts them all);
// - where the join's time goes: each client's "Join step:" lines.
// The clients run at clock scale 1, so closing would wait 30 s for the
// media engine: they are ended by SIGKILL (by pid) once the numbers are taken.
//
//   lesson_bench [--students N] [--commands C] [--step-ms S] [--delay-ms D]
//                [--idle-seconds W] [--keep]
//
// Without --students it runs N = 1, 4 and 8 in turn. Run it from a Release
// build; it starts a virtual display (Xvfb) when DISPLAY is not set.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <mosquitto.h>

#include "CChildProcess.h"
#include "CLessonRun.h"
#include "CRawBrokerProbe.h"
#include "LessonLog.h"
#include "ProcStats.h"

using namespace lessonbench;

namespace {

// Launch to all joined: 1.0 s for one student, 2.0 s for eight.
double JoinTargetSeconds(int students) {
    return students == 1 ? 1.0 : (students == 8 ? 2.0 : -1.0);
}
const double kOverheadTargetMs = 5.0;  // p50 above the pacing
const double kRssTargetMiB = 250.0;    // a KestrinLive with its engine processes

struct Options {
    std::vector<int> students = {1, 4, 8};
    int commands = 200;
    int stepMs = 120;
    int delayMs = 8000;
    int idleSeconds = 10;
    bool keep = false;
};

struct IdleRow {
    std::string role;
    ProcSample client;
    double cpuPercent = 0;
    double videoFps = 0;
    // Helper kind -> count, resident KiB, CPU percent.
    struct Helpers {
        int count = 0;
        uint64_t rssKiB = 0;
        uint64_t pssKiB = 0;
        double cpuPercent = 0;
    };
    std::map<std::string, Helpers> helpers;
};

// What one lesson gave; printed per run and again in the closing summary.
struct RunResult {
    int students = 0;
    bool ok = true;
    std::vector<std::string> problems;
    double joinedSeconds = -1;
    std::vector<std::pair<std::string, double>> joinedPer;  // role, seconds
    // Per client, seconds from launch to each start-up milestone (-1: not seen).
    std::vector<std::pair<std::string, std::vector<double>>> milestones;
    int sent = 0;
    int handled = 0;
    int expected = 0;
    int paced = 0;                        // page turns that waited for the pacing
    bool queueMatched = true;             // the teacher's queue and sends paired up
    std::vector<double> commandMs;        // queued at the teacher -> handled
    std::vector<double> pacingMs;         // of which the pacing imposed
    std::vector<double> overheadMs;       // the rest: the target's number
    std::vector<double> sendToHandledMs;  // the send's log line -> handled
    std::vector<double> rawMs;
    std::vector<double> gapsMs;
    std::vector<IdleRow> idle;
    std::vector<std::string> ending;
    std::string keptFolder;  // the run's folder and logs, when kept
};

std::string Verdict(bool met) {
    return met ? "met" : "MISSED";
}

std::string RandomPassword() {
    std::random_device device;
    char text[33];
    for (int i = 0; i < 32; i += 8) {
        snprintf(text + i, 9, "%08x", device());
    }
    return std::string(text, 32);
}

std::string FindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return std::string();
}

// A private virtual display for the whole bench, when none is set. It tells
// its number on the descriptor it is given; its warnings go the same way and
// are read past.
bool StartDisplay(kestest::CChildProcess& xvfb) {
    if (getenv("DISPLAY") != nullptr && *getenv("DISPLAY") != '\0') {
        return true;
    }
    std::string program = FindProgram("Xvfb");
    if (program.empty() ||
        !xvfb.StartExact(program, {"-displayfd", "2", "-screen", "0", "1366x768x24", "-nolisten", "tcp"},
                         kestest::ChangedEnvironment({}), 2)) {
        fprintf(stderr, "lesson_bench: no DISPLAY and Xvfb cannot start\n");
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string line;
    while (xvfb.NextLine(line, static_cast<int>(std::max<long long>(
                                   0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline - std::chrono::steady_clock::now())
                                          .count()))) == kestest::CChildProcess::ReadResult::Line) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            setenv("DISPLAY", (":" + line).c_str(), 1);
            return true;
        }
    }
    fprintf(stderr, "lesson_bench: the virtual display did not start\n");
    return false;
}

// The lesson's site with the benchmark's courseware in place of the
// teacher's slides: links to everything else of the service's own site.
bool MakeSite(const std::string& site) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(site + "/teacher", error);
    for (const fs::directory_entry& entry : fs::directory_iterator(KES_LESSON_SITE_DIR, error)) {
        if (entry.path().filename() != "teacher") {
            fs::create_symlink(entry.path(), site + "/" + entry.path().filename().string(), error);
        }
    }
    for (const fs::directory_entry& entry :
         fs::directory_iterator(std::string(KES_LESSON_SITE_DIR) + "/teacher", error)) {
        if (entry.path().filename() != "slides.html") {
            fs::create_symlink(entry.path(), site + "/teacher/" + entry.path().filename().string(), error);
        }
    }
    fs::create_symlink(std::string(KES_BENCH_COURSEWARE_DIR) + "/teacher/slides.html",
                       site + "/teacher/slides.html", error);
    return !error && fs::exists(site + "/teacher/slides.html") && fs::exists(site + "/lesson.js");
}

// One client of the lesson: the service's roles are "teacher" (uid 20001)
// and "student1".."studentN" (uids 20002 onward).
struct Client {
    std::string role;
    uint32_t uid = 0;
    std::string folder;
    // Owned by the run: gone once the run has stopped its clients.
    kestest::CProgramRun* process = nullptr;
};

uint32_t UidOf(const std::string& role) {
    return role == "teacher" ? 20001u : 20001u + static_cast<uint32_t>(std::atoi(role.c_str() + 7));
}

// Where the start-up time goes: each client logs each step of its join
// once ("Join step: <step>"), in the order the session takes them.
const char* const kMilestones[] = {"Join step: start",           "Join step: token refresh",
                                   "Join step: enter answer",    "Join step: signalling login",
                                   "Join step: media join",      "Join step: first remote frame",
                                   "Join step: all pages loaded"};
const char* const kMilestoneNames[] = {"start", "token", "enter", "sig login", "media", "1st frame", "pages"};

void ReadMilestones(const std::vector<Client>& clients, int64_t launchMs, RunResult& result) {
    for (const Client& client : clients) {
        std::vector<double> seen(sizeof(kMilestones) / sizeof(kMilestones[0]), -1.0);
        for (const std::string& line : client.process->Lines().Lines()) {
            for (size_t i = 0; i < seen.size(); ++i) {
                int64_t stamp;
                if (seen[i] < 0 && line.find(kMilestones[i]) != std::string::npos &&
                    (stamp = LogStampMs(line)) >= 0) {
                    seen[i] = static_cast<double>(stamp - launchMs) / 1000.0;
                }
            }
        }
        result.milestones.emplace_back(client.role, seen);
    }
}

int SecondsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// Launch to all joined: each client's time is the stamp of the line that
// completed its set of the others' uids.
void MeasureJoins(const std::vector<Client>& clients, int64_t launchMs, RunResult& result,
                  int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    double latest = 0;
    for (const Client& client : clients) {
        for (const Client& other : clients) {
            if (other.uid != client.uid) {
                client.process->WaitFor("CLiveDlg::OnEIDUserJoined(" + std::to_string(other.uid) + ")", 1,
                                        std::chrono::seconds(SecondsLeft(deadline)));
            }
        }
        std::set<uint32_t> missing;
        for (const Client& other : clients) {
            if (other.uid != client.uid) {
                missing.insert(other.uid);
            }
        }
        int64_t completed = -1;
        for (const std::string& line : client.process->Lines().Lines()) {
            uint32_t uid = 0;
            if (JoinedUid(line, uid) && missing.erase(uid) > 0 && missing.empty()) {
                completed = LogStampMs(line);
                break;
            }
        }
        if (completed < 0) {
            result.ok = false;
            result.problems.push_back(client.role + " did not see every other participant join (" +
                                      std::to_string(missing.size()) + " missing)");
            continue;
        }
        double seconds = static_cast<double>(completed - launchMs) / 1000.0;
        result.joinedPer.emplace_back(client.role, seconds);
        latest = std::max(latest, seconds);
    }
    if (result.joinedPer.size() == clients.size()) {
        result.joinedSeconds = latest;
    }
}

void MeasurePageTurns(kestest::CLessonRun& run, const std::vector<Client>& clients, const Options& options,
                      RunResult& result) {
    int coursewareSeconds = (options.delayMs + options.commands * options.stepMs) / 1000 + 60;
    if (!run.WaitService("bench courseware done", 1, coursewareSeconds)) {
        result.ok = false;
        result.problems.push_back("the teacher's courseware did not finish its page turns");
    }
    // The teacher's queue, in order: each message is queued once
    // ("CLoginLogic::_AddWaitMsg", on the user-interface thread, as the page
    // call is handled) and sent once, first in first out
    // ("CLoginLogic::_SendMsgThread[...]", once the publish has returned).
    auto isSend = [](const std::string& line) { return !SentPageTurnId(line).empty(); };
    clients[0].process->Lines().WaitForMatch(isSend, options.commands, 10);
    std::vector<int64_t> queued;
    std::vector<std::pair<int64_t, std::string>> sent;  // stamp, page turn id ("" for other words)
    for (const std::string& line : clients[0].process->Lines().Lines()) {
        if (line.find("CLoginLogic::_AddWaitMsg") != std::string::npos) {
            queued.push_back(LogStampMs(line));
        } else if (line.find("CLoginLogic::_SendMsgThread[") != std::string::npos) {
            sent.emplace_back(LogStampMs(line), SentPageTurnId(line));
        }
    }
    struct Turn {
        int64_t queued = -1;
        int64_t sent = 0;
        // The part of the wait that the 100 ms gap after the previous send
        // imposed: the sender starts at the later of the two.
        int64_t pacingWait = 0;
    };
    std::map<std::string, Turn> turns;
    int64_t previousSend = 0;
    for (size_t j = 0; j < sent.size(); ++j) {
        if (!sent[j].second.empty()) {
            Turn turn;
            turn.sent = sent[j].first;
            if (j < queued.size() && queued[j] <= turn.sent) {
                turn.queued = queued[j];
                turn.pacingWait = j > 0 ? std::max<int64_t>(0, previousSend + 100 - turn.queued) : 0;
            } else {
                result.queueMatched = false;
            }
            turns[sent[j].second] = turn;
            if (j > 0 && !sent[j - 1].second.empty()) {
                result.gapsMs.push_back(static_cast<double>(turn.sent - previousSend));
            }
        }
        previousSend = sent[j].first;
    }
    result.sent = static_cast<int>(turns.size());
    for (const auto& turn : turns) {
        if (turn.second.pacingWait > 0) {
            ++result.paced;
        }
    }
    auto isHandled = [&](const std::string& line) { return turns.count(HandledMsgId(line)) > 0; };
    for (size_t s = 1; s < clients.size(); ++s) {
        result.expected += result.sent;
        clients[s].process->Lines().WaitForMatch(isHandled, result.sent, 10);
        std::set<std::string> pending;
        for (const auto& turn : turns) {
            pending.insert(turn.first);
        }
        for (const std::string& line : clients[s].process->Lines().Lines()) {
            std::string id = HandledMsgId(line);
            if (pending.erase(id) == 0) {
                continue;
            }
            const Turn& turn = turns[id];
            int64_t handled = LogStampMs(line);
            result.sendToHandledMs.push_back(static_cast<double>(handled - turn.sent));
            if (turn.queued >= 0) {
                result.commandMs.push_back(static_cast<double>(handled - turn.queued));
                result.pacingMs.push_back(static_cast<double>(turn.pacingWait));
                result.overheadMs.push_back(static_cast<double>(handled - turn.queued - turn.pacingWait));
            }
            ++result.handled;
        }
        if (!pending.empty()) {
            result.problems.push_back(clients[s].role + " did not handle " + std::to_string(pending.size()) +
                                      " of " + std::to_string(result.sent) + " page turns");
        }
    }
    if (!result.queueMatched) {
        result.problems.push_back(
            "the teacher's queued and sent messages did not pair up; overhead from the send");
        result.overheadMs = result.sendToHandledMs;
    }
    if (result.sent < options.commands) {
        result.ok = false;
        result.problems.push_back("the teacher sent " + std::to_string(result.sent) + " of " +
                                  std::to_string(options.commands) + " page turns");
    }
}

// CPU and memory over the idle window, and the video each participant sent
// meanwhile as the broker carried it.
void MeasureIdle(const std::vector<Client>& clients, CRawBrokerProbe& probe, const Options& options,
                 RunResult& result) {
    std::map<pid_t, ProcSample> before;
    for (const Client& client : clients) {
        before[client.process->Pid()] = SampleProcess(client.process->Pid());
        for (pid_t helper : Descendants(client.process->Pid())) {
            before[helper] = SampleProcess(helper);
        }
    }
    probe.TakeVideoCounts();
    // The window itself is the measurement: the lesson is left alone.
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    std::map<std::string, uint64_t> frames = probe.TakeVideoCounts();
    double tickSeconds = 1.0 / TicksPerSecond();
    auto cpuPercent = [&](const ProcSample& now) {
        auto it = before.find(now.pid);
        uint64_t start = it != before.end() ? it->second.cpuTicks : 0;
        return 100.0 * static_cast<double>(now.cpuTicks - std::min(start, now.cpuTicks)) * tickSeconds /
               options.idleSeconds;
    };
    for (const Client& client : clients) {
        IdleRow row;
        row.role = client.role;
        row.client = SampleProcess(client.process->Pid());
        row.cpuPercent = cpuPercent(row.client);
        for (const auto& sender : frames) {
            // The sender level is the broker user name "a.<app>.<uid>".
            size_t dot = sender.first.rfind('.');
            if (dot != std::string::npos && sender.first.substr(dot + 1) == std::to_string(client.uid)) {
                row.videoFps += static_cast<double>(sender.second) / options.idleSeconds;
            }
        }
        for (pid_t helper : Descendants(client.process->Pid())) {
            ProcSample sample = SampleProcess(helper);
            if (!sample.alive) {
                continue;
            }
            IdleRow::Helpers& kind = row.helpers[HelperKind(sample.name)];
            ++kind.count;
            kind.rssKiB += sample.rssKiB;
            kind.pssKiB += sample.pssKiB;
            kind.cpuPercent += cpuPercent(sample);
        }
        if (!row.client.alive) {
            result.ok = false;
            result.problems.push_back(client.role + " was not running in the idle window");
        }
        result.idle.push_back(row);
    }
}

// Waits until `pid` (not our child) has ended, at most `timeoutMs`: through
// a process file descriptor, which becomes readable when it ends.
bool WaitGone(pid_t pid, int timeoutMs) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return !IsAlive(pid);
    }
    pollfd watch{fd, POLLIN, 0};
    int ready = poll(&watch, 1, timeoutMs);
    close(fd);
    return ready > 0 || !IsAlive(pid);
}

// Ends the clients by their pids (SIGKILL: at clock scale 1 a clean close
// waits 30 s for the media engine), then waits (bounded) for the engine
// processes each had started to end with it, killing by pid any that stay.
void EndLesson(kestest::CLessonRun& run, const std::vector<Client>& clients, RunResult& result) {
    std::map<std::string, std::vector<pid_t>> helpers;
    for (const Client& client : clients) {
        helpers[client.role] = Descendants(client.process->Pid());
    }
    run.StopAll();
    for (const Client& client : clients) {
        int left = 0;
        for (pid_t helper : helpers[client.role]) {
            if (!WaitGone(helper, 5000)) {
                kill(helper, SIGKILL);
                ++left;
            }
        }
        std::string line = client.role + ": ended by SIGKILL; " +
                           std::to_string(helpers[client.role].size() - static_cast<size_t>(left)) +
                           " engine processes ended with it";
        if (left > 0) {
            line += ", " + std::to_string(left) + " killed by pid";
            result.problems.push_back(client.role + " left " + std::to_string(left) +
                                      " engine processes behind");
        }
        result.ending.push_back(line);
    }
}

RunResult RunLesson(int students, const Options& options, const std::string& root) {
    RunResult result;
    result.students = students;
    std::string folder = root + "/n" + std::to_string(students);
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.problems.push_back(why);
        return result;
    };
    if (!MakeSite(folder + "/site")) {
        return fail("cannot make the lesson's site");
    }
    kestest::LessonRunOptions runOptions;
    runOptions.pageQuery = "delayMs=" + std::to_string(options.delayMs) +
                           "&stepMs=" + std::to_string(options.stepMs) +
                           "&count=" + std::to_string(options.commands);
    runOptions.serviceArgs = {"--site", folder + "/site", "--students", std::to_string(students)};
    kestest::CLessonRun run(runOptions);
    if (!run.Start()) {
        return fail(run.Error());
    }
    std::string password = RandomPassword();
    std::vector<std::string> probeUsers = {CRawBrokerProbe::PublisherUser(), CRawBrokerProbe::VideoUser()};
    for (int i = 1; i <= students; ++i) {
        probeUsers.push_back(CRawBrokerProbe::SubscriberUser(i));
    }
    for (const std::string& user : probeUsers) {
        if (!run.Broker().AddAccount(user, password)) {
            return fail("the broker did not take the probe's accounts");
        }
    }
    CRawBrokerProbe probe(run.Broker().Port(), password, students);
    if (!probe.Connect()) {
        return fail("the raw probe could not connect to the broker");
    }

    std::vector<Client> clients;
    int64_t launchMs = WallNowMs();
    for (const std::string& role : run.Roles()) {
        Client client;
        client.role = role;
        client.uid = UidOf(role);
        client.process = run.StartClient(role);
        if (client.process == nullptr) {
            return fail(role + " did not start");
        }
        client.folder = client.process->Folder();
        clients.push_back(client);
    }
    printf("  started: service, broker and %zu clients\n", clients.size());
    fflush(stdout);

    MeasureJoins(clients, launchMs, result, 60);
    MeasurePageTurns(run, clients, options, result);
    // Every step has happened by now; each is read from its own stamp.
    ReadMilestones(clients, launchMs, result);
    if (!probe.MeasureLatency(options.commands, result.rawMs)) {
        result.problems.push_back("the raw broker probe did not complete");
    }
    // The courseware opened the teacher's camera after its page turns.
    if (!clients[0].process->WaitFor("CLiveDlg::ControlCamera bOpen:1", 1, std::chrono::seconds(5))) {
        result.problems.push_back("the teacher's camera was not opened by the courseware");
    }
    // Let the page turns' after-effects (page logs, repaints) pass first.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    MeasureIdle(clients, probe, options, result);
    // What each client wrote, as read while it ran: kept with the logs.
    std::map<std::string, std::vector<std::string>> written;
    if (options.keep || !result.problems.empty()) {
        for (const Client& client : clients) {
            written[client.role] = client.process->Lines().Lines();
        }
    }
    EndLesson(run, clients, result);
    // The clients' logs outlive the run's own folder when asked for, or
    // when something went wrong.
    if (options.keep || !result.problems.empty()) {
        for (const Client& client : clients) {
            std::error_code error;
            std::string logs = folder + "/logs/" + client.role;
            std::filesystem::create_directories(logs, error);
            std::filesystem::copy(client.folder + "/Logs", logs, std::filesystem::copy_options::recursive,
                                  error);
            FILE* file = fopen((logs + "/output.log").c_str(), "w");
            if (file != nullptr) {
                for (const std::string& line : written[client.role]) {
                    fprintf(file, "%s\n", line.c_str());
                }
                fclose(file);
            }
        }
        result.keptFolder = folder + "/logs";
    }
    return result;
}

void PrintRun(const RunResult& r, const Options& options) {
    printf("  launch to all joined: ");
    if (r.joinedSeconds >= 0) {
        printf("%.2f s", r.joinedSeconds);
        if (JoinTargetSeconds(r.students) > 0) {
            printf("  (target <= %.1f s: %s)", JoinTargetSeconds(r.students),
                   Verdict(r.joinedSeconds <= JoinTargetSeconds(r.students)).c_str());
        } else {
            printf("  (targets are set for N = 1 and N = 8)");
        }
        printf("\n");
    } else {
        printf("not reached%s\n", JoinTargetSeconds(r.students) > 0 ? "  (target: MISSED)" : "");
    }
    // Seconds from launch to each step of the start-up, per client.
    printf("    %-14s", "s from launch");
    for (const char* name : kMilestoneNames) {
        printf(" %10s", name);
    }
    printf(" %10s\n", "all seen");
    for (const auto& client : r.milestones) {
        printf("    %-14s", client.first.c_str());
        for (double seconds : client.second) {
            if (seconds >= 0) {
                printf(" %10.2f", seconds);
            } else {
                printf(" %10s", "-");
            }
        }
        double all = -1;
        for (const auto& each : r.joinedPer) {
            if (each.first == client.first) {
                all = each.second;
            }
        }
        if (all >= 0) {
            printf(" %10.2f", all);
        } else {
            printf(" %10s", "-");
        }
        // Where this client's time went: its longest step.
        double previous = 0;
        double longest = -1;
        size_t longestStep = 0;
        for (size_t i = 0; i < client.second.size(); ++i) {
            if (client.second[i] < 0) {
                continue;
            }
            if (client.second[i] - previous > longest) {
                longest = client.second[i] - previous;
                longestStep = i;
            }
            previous = client.second[i];
        }
        if (longest >= 0) {
            printf("   longest: to %s %.2f s", kMilestoneNames[longestStep], longest);
        }
        printf("\n");
    }
    printf("  page turns: %d of %d sent by the teacher; %d of %d receipts handled by the students\n", r.sent,
           options.commands, r.handled, r.expected);
    if (!r.commandMs.empty()) {
        printf(
            "    command to handled (queued at the teacher as the page calls, to handled by a student):"
            " p50 %.1f ms, p99 %.1f ms\n",
            Percentile(r.commandMs, 0.5), Percentile(r.commandMs, 0.99));
        printf(
            "    of which waiting for the 100 ms pacing: p50 %.1f ms, p99 %.1f ms (%d of %d turns waited)\n",
            Percentile(r.pacingMs, 0.5), Percentile(r.pacingMs, 0.99), r.paced, r.sent);
    }
    if (!r.overheadMs.empty()) {
        double p50 = Percentile(r.overheadMs, 0.5);
        printf(
            "    overhead above the pacing: p50 %.1f ms, p99 %.1f ms, max %.1f ms  (target p50 <= %.0f ms: "
            "%s)\n",
            p50, Percentile(r.overheadMs, 0.99), Percentile(r.overheadMs, 1.0), kOverheadTargetMs,
            Verdict(p50 <= kOverheadTargetMs).c_str());
        printf(
            "    from the teacher's send line (after its publish returned) to handled: p50 %.1f ms, p99 %.1f "
            "ms\n",
            Percentile(r.sendToHandledMs, 0.5), Percentile(r.sendToHandledMs, 0.99));
    } else {
        printf("    overhead above the pacing: no receipts  (target p50 <= %.0f ms: MISSED)\n",
               kOverheadTargetMs);
    }
    if (!r.rawMs.empty()) {
        printf(
            "    raw broker publish to receive (libmosquitto, QoS 1, %d subscribers): p50 %.2f ms, p99 %.2f "
            "ms\n",
            r.students, Percentile(r.rawMs, 0.5), Percentile(r.rawMs, 0.99));
    }
    if (!r.gapsMs.empty()) {
        printf(
            "    pacing, apart: gap between two sends p50 %.0f ms, min %.0f ms (at least 100 ms by design;"
            " the courseware turns a page every %d ms)\n",
            Percentile(r.gapsMs, 0.5), Percentile(r.gapsMs, 0.0), options.stepMs);
        printf("    (the clients' log stamps have a resolution of 1 ms)\n");
    }
    if (!r.idle.empty()) {
        printf(
            "  idle lesson, %d s window (the engine processes beside each client, and the two together):\n",
            options.idleSeconds);
        printf("    %-10s %8s %9s %7s %10s  %s\n", "process", "pid", "RSS MiB", "CPU %", "video fps",
               "engine processes: count, RSS MiB, CPU %");
        double largest = 0;
        bool everyVideo = true;
        double largestAll = 0;
        for (const IdleRow& row : r.idle) {
            double rss = static_cast<double>(row.client.rssKiB) / 1024.0;
            largest = std::max(largest, rss);
            // All included: proportional sets, so that what the client and
            // its engine processes share is counted once.
            double all = static_cast<double>(row.client.pssKiB) / 1024.0;
            int engineProcesses = 0;
            for (const auto& kind : row.helpers) {
                all += static_cast<double>(kind.second.pssKiB) / 1024.0;
                engineProcesses += kind.second.count;
            }
            largestAll = std::max(largestAll, all);
            everyVideo = everyVideo && row.videoFps > 0;
            std::string helpers;
            for (const auto& kind : row.helpers) {
                char text[128];
                snprintf(text, sizeof(text), "%s%s x%d %.0f MiB %.1f%%", helpers.empty() ? "" : "; ",
                         kind.first.c_str(), kind.second.count,
                         static_cast<double>(kind.second.rssKiB) / 1024.0, kind.second.cpuPercent);
                helpers += text;
            }
            printf(
                "    %-10s %8d %9.1f %7.1f %10.1f  %s; all: %d engine processes, %.0f MiB PSS with the "
                "client\n",
                row.role.c_str(), static_cast<int>(row.client.pid), rss, row.cpuPercent, row.videoFps,
                helpers.empty() ? "none" : helpers.c_str(), engineProcesses, all);
        }
        printf(
            "    largest KestrinLive: %.1f MiB RSS; with its engine processes %.1f MiB PSS  (target <= %.0f "
            "MiB: "
            "%s)\n",
            largest, largestAll, kRssTargetMiB, Verdict(largestAll <= kRssTargetMiB).c_str());
        if (!everyVideo) {
            printf("    NOTE: not every participant sent video in the window (video fps 0 above)\n");
        }
    }
    for (const std::string& line : r.ending) {
        printf("  %s\n", line.c_str());
    }
    for (const std::string& problem : r.problems) {
        printf("  PROBLEM: %s\n", problem.c_str());
    }
    if (!r.keptFolder.empty()) {
        printf("  the clients' logs: %s\n", r.keptFolder.c_str());
    }
}

int Usage() {
    fprintf(
        stderr,
        "usage: lesson_bench [--students N] [--commands C] [--step-ms S] [--delay-ms D] [--idle-seconds W] "
        "[--keep]\n"
        "  N 1..16 (default: 1, 4 and 8 in turn), C 1..10000 (200), S 100..10000 (120),\n"
        "  D 0..120000 (8000), W 1..600 (10); --keep keeps the run folder with every log\n");
    return 2;
}

bool ParseNumber(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--keep") {
            options.keep = true;
            continue;
        }
        if (i + 1 >= argc) {
            return Usage();
        }
        const char* value = argv[++i];
        int number = 0;
        if (arg == "--students" && ParseNumber(value, 1, 16, number)) {
            options.students = {number};
        } else if (arg == "--commands" && ParseNumber(value, 1, 10000, number)) {
            options.commands = number;
        } else if (arg == "--step-ms" && ParseNumber(value, 100, 10000, number)) {
            options.stepMs = number;
        } else if (arg == "--delay-ms" && ParseNumber(value, 0, 120000, number)) {
            options.delayMs = number;
        } else if (arg == "--idle-seconds" && ParseNumber(value, 1, 600, number)) {
            options.idleSeconds = number;
        } else {
            return Usage();
        }
    }

    std::string root =
        (std::filesystem::temp_directory_path() / ("kes-lesson-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root);
    mosquitto_lib_init();
    kestest::CChildProcess xvfb;
    if (!StartDisplay(xvfb)) {
        return 1;
    }
    printf(
        "lesson_bench: one teacher and N students, %d page turns every %d ms after %d ms, idle window %d s\n",
        options.commands, options.stepMs, options.delayMs, options.idleSeconds);
    std::vector<RunResult> results;
    for (int students : options.students) {
        printf("\n== N = %d: one teacher, %d student%s ==\n", students, students, students == 1 ? "" : "s");
        fflush(stdout);
        results.push_back(RunLesson(students, options, root));
        PrintRun(results.back(), options);
        fflush(stdout);
    }

    printf("\nsummary\n");
    printf("  %3s %10s %14s %14s %14s %14s %12s %12s\n", "N", "joined s", "command p50", "overhead p50",
           "overhead p99", "raw p50 ms", "max RSS MiB", "receipts");
    bool allOk = true;
    bool kept = false;
    for (const RunResult& r : results) {
        double largest = 0;
        for (const IdleRow& row : r.idle) {
            largest = std::max(largest, static_cast<double>(row.client.rssKiB) / 1024.0);
        }
        printf("  %3d %10.2f %14.1f %14.1f %14.1f %14.2f %12.1f %6d/%-5d\n", r.students, r.joinedSeconds,
               Percentile(r.commandMs, 0.5), Percentile(r.overheadMs, 0.5), Percentile(r.overheadMs, 0.99),
               Percentile(r.rawMs, 0.5), largest, r.handled, r.expected);
        allOk = allOk && r.ok;
        kept = kept || !r.keptFolder.empty();
    }
    if (xvfb.Pid() > 0) {
        kill(xvfb.Pid(), SIGTERM);
        xvfb.Finish();
    }
    mosquitto_lib_cleanup();
    if (kept) {
        printf("the clients' logs are kept in %s\n", root.c_str());
    } else {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    return allOk ? 0 : 1;
}
