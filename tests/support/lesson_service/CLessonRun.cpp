#include "CLessonRun.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "CChildProcess.h"
#include "CRunFolder.h"
#include "CStudentMachine.h"

namespace kestest {

namespace {

const char kServicePrefix[] = "kes_lesson_service: ";

}  // namespace

CLessonRun::CLessonRun(LessonRunOptions options)
    : m_options(std::move(options)), m_mark(CStudentMachine::UniqueMark('l')) {}

CLessonRun::~CLessonRun() {
    StopAll();
}

bool CLessonRun::Start() {
    std::vector<std::string> args = {"--accounts", m_folder.File("accounts.txt"), "--sessions",
                                     m_folder.File("sessions.txt")};
    if (!m_options.pageQuery.empty()) {
        args.push_back("--page-query");
        args.push_back(m_options.pageQuery);
    }
    args.insert(args.end(), m_options.serviceArgs.begin(), m_options.serviceArgs.end());
    if (!m_service.Start(KES_LESSON_SERVICE_PROGRAM, args, ChangedEnvironment({}), 1)) {
        m_error = "the lesson service did not start";
        return false;
    }
    std::string line = m_service.WaitLine(std::string(kServicePrefix) + "address ", std::chrono::seconds(30));
    if (line.empty()) {
        m_error = "the lesson service did not tell its address";
        return false;
    }
    m_serviceAddress = line.substr(line.rfind(' ') + 1);

    // "<role> <session line>"; the line itself may hold blanks.
    std::ifstream sessions(m_folder.File("sessions.txt"));
    std::string entry;
    while (std::getline(sessions, entry)) {
        size_t blank = entry.find(' ');
        if (blank != std::string::npos) {
            m_roles.push_back(entry.substr(0, blank));
            m_sessions[entry.substr(0, blank)] = entry.substr(blank + 1);
        }
    }
    m_broker.reset(new KesRtcNet::CRtcNetBroker(m_folder.File("broker")));
    std::ifstream accounts(m_folder.File("accounts.txt"));
    while (std::getline(accounts, entry)) {
        size_t colon = entry.find(':');
        if (entry.empty() || entry[0] == '#' || colon == std::string::npos) {
            continue;
        }
        m_accounts.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
        m_broker->AddAccount(m_accounts.back().first, m_accounts.back().second);
    }
    if (m_roles.empty() || m_accounts.empty()) {
        m_error = "the lesson service wrote no participants";
        return false;
    }
    if (!m_broker->Start(false)) {
        m_error = "the broker did not start";
        return false;
    }
    return true;
}

bool CLessonRun::WaitService(const std::string& text, int count, int seconds) {
    return m_service.Lines().WaitForMatch(
        [&](const std::string& line) { return line.find(text) != std::string::npos; }, count, seconds);
}

std::string CLessonRun::Session(const std::string& role) const {
    auto found = m_sessions.find(role);
    return found != m_sessions.end() ? found->second : std::string();
}

std::vector<std::string> CLessonRun::Roles() const {
    return m_roles;
}

CProgramRun* CLessonRun::StartClient(const std::string& role) {
    std::string session = Session(role);
    if (session.empty() || m_clients.count(role) != 0 || !m_broker) {
        return nullptr;
    }
    std::filesystem::path folder = m_folder.Path() / role;
    std::vector<std::string> env = RunEnvironment(folder);
    env.insert(env.end(), {
                              "KES_WIN32_BUS_DIR=" + (folder / "run").string(),
                              "KES_RES_DIR=" + std::string(KES_SOURCE_DIR) + "/res",
                              "KES_ApiScheme=http",
                              "KES_ApiHostTest=" + m_serviceAddress,
                              "KES_RTCNET_ADDRESS=" + m_broker->Address(),
                              // The programs a client looks up by name (the
                              // recorder above all) have names of this run's
                              // own: a recorder of another run on the computer
                              // is not taken for the teacher's. KestrinLive
                              // looks no KestrinLive up and keeps its name,
                              // which the scripted users name.
                              "KES_WIN32_FILE_NAMES=" +
                                  CStudentMachine::FileNameMap(m_mark, {"Kestrin", "obs32", "TarvoLive"}),
                          });
    if (m_options.clockScale > 1) {
        env.push_back("KES_CLOCK_SCALE=" + std::to_string(m_options.clockScale));
    }
    // KES_HEADLESS: the clients are drawn on the display, or not, as the
    // program that runs the lesson is.
    InheritEnv(env, {"DISPLAY", "XAUTHORITY", "KES_HEADLESS"});
    auto more = m_options.clientEnv.find(role);
    if (more != m_options.clientEnv.end()) {
        env.insert(env.end(), more->second.begin(), more->second.end());
    }
    std::string program = KES_LESSON_CLIENT_PROGRAM;
    auto recorder = m_options.recorder.find(role);
    if (recorder != m_options.recorder.end()) {
        const std::filesystem::path programDir = folder / "Kestrin";
        const std::string placed = (programDir / "Record" / "bin" / "32bit" / ("obs32" + m_mark)).string();
        if (!CStudentMachine::PlaceLive(programDir.string(), &m_error) ||
            !CStudentMachine::PlaceFile(recorder->second, placed)) {
            m_error = m_error.empty() ? "cannot place the recorder for " + role : m_error;
            return nullptr;
        }
        m_recorderPaths.push_back(placed);
        program = (programDir / "KestrinLive").string();
    }
    auto client = std::make_unique<CProgramRun>(role, folder.string());
    // A client whose browser did not start shows no page, ever: a wait for
    // anything else fails at once, with that line.
    client->FailOn("the browser is not started");
    if (!client->Start(program, {session}, std::move(env))) {
        return nullptr;
    }
    CProgramRun* started = client.get();
    m_clients[role] = std::move(client);
    return started;
}

CProgramRun* CLessonRun::Client(const std::string& role) {
    auto found = m_clients.find(role);
    return found != m_clients.end() ? found->second.get() : nullptr;
}

std::vector<pid_t> CLessonRun::Recorders() const {
    std::vector<pid_t> found;
    if (m_recorderPaths.empty()) {
        return found;
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0) {
            continue;
        }
        std::error_code ec;
        const std::filesystem::path exe =
            std::filesystem::read_symlink("/proc/" + std::string(entry->d_name) + "/exe", ec);
        for (const std::string& path : m_recorderPaths) {
            if (!ec && exe == path) {
                found.push_back(static_cast<pid_t>(pid));
            }
        }
    }
    closedir(proc);
    return found;
}

bool CLessonRun::EndRecorders() {
    bool clean = true;
    for (pid_t pid : Recorders()) {
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (handle < 0) {
            continue;
        }
        kill(pid, SIGTERM);
        pollfd ended{handle, POLLIN, 0};
        if (poll(&ended, 1, 15000) != 1) {
            clean = false;
            kill(pid, SIGKILL);
            poll(&ended, 1, 15000);
        }
        close(handle);
        // Ours to reap when the client that started it has ended and this
        // process took it over.
        waitpid(pid, nullptr, 0);
    }
    return clean;
}

void CLessonRun::StopAll() {
    m_clients.clear();
    for (pid_t pid : Recorders()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);  // returns at once when another process is its parent
    }
    if (m_service.Running()) {
        m_service.Signal(SIGTERM);
        if (m_service.WaitExit(std::chrono::seconds(30)) == CProgramRun::kStillRunning) {
            m_service.Kill();
        }
    }
    if (m_broker) {
        m_broker->Stop();
        m_broker.reset();
    }
}

}  // namespace kestest
