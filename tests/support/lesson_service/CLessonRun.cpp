#include "CLessonRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kestest {

namespace {

const char kServicePrefix[] = "kes_lesson_service: ";

bool Contains(const std::string& line, const std::string& text) {
    return LogMessage(line).find(text) != std::string::npos;
}

// Reads `process`'s lines into `lines` until its output ends or `stop` is
// set; after the stop, what is already in the pipe is still read.
void ReadLines(CChildProcess& process, CEventLines& lines, const std::atomic<bool>& stop) {
    std::string line;
    for (;;) {
        bool stopping = stop.load();
        CChildProcess::ReadResult result = process.NextLine(line, stopping ? 20 : 200);
        if (result == CChildProcess::ReadResult::Line) {
            lines.Add(line);
        } else if (result == CChildProcess::ReadResult::End || stopping) {
            return;
        }
    }
}

}  // namespace

std::string LogMessage(const std::string& line) {
    // "YYYY-MM-DD HH:MM:SS.mmm [tid] LEVEL  message"
    size_t thread = line.find("] ");
    if (line.size() < 24 || line[4] != '-' || thread == std::string::npos) {
        return line;
    }
    size_t level = line.find(' ', thread + 2);
    if (level == std::string::npos) {
        return line;
    }
    size_t message = line.find_first_not_of(' ', level);
    return message == std::string::npos ? std::string() : line.substr(message);
}

// ---- one client ----

CLessonClient::CLessonClient(std::string role, std::string folder)
    : m_role(std::move(role)), m_folder(std::move(folder)) {}

CLessonClient::~CLessonClient() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
    }
    _StopReading();
    m_process.Kill();
    if (m_pidFd >= 0) {
        close(m_pidFd);
    }
}

bool CLessonClient::Start(const std::string& program, const std::string& session,
                          const std::vector<std::string>& env) {
    if (!m_process.StartExact(program, {session}, env, 2)) {
        return false;
    }
    m_pid = m_process.Pid();
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    m_reader = std::thread([this] { ReadLines(m_process, m_lines, m_stopReading); });
    return true;
}


void CLessonClient::_StopReading() {
    m_stopReading = true;
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

bool CLessonClient::WaitFor(const std::string& text, int count, int seconds) {
    // A client whose browser did not start shows no page, ever: the wait
    // fails at once, with that line.
    static const char kNoBrowser[] = "the browser is not started";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        std::vector<std::string> lines = m_lines.Lines();
        int matches = 0;
        for (const std::string& line : lines) {
            if (Contains(line, kNoBrowser) && text.find(kNoBrowser) == std::string::npos) {
                fprintf(stderr, "%s: %s\n", m_role.c_str(), line.c_str());
                return false;
            }
            matches += Contains(line, text) ? 1 : 0;
        }
        if (matches >= count) {
            return true;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        m_lines.WaitForMore(lines.size(), static_cast<int>(left.count()));
    }
}

int CLessonClient::Count(const std::string& text) {
    return m_lines.CountMatch([&](const std::string& line) { return Contains(line, text); });
}

std::vector<std::string> CLessonClient::Messages(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : m_lines.Lines()) {
        std::string message = LogMessage(line);
        if (message.find(text) != std::string::npos) {
            found.push_back(message);
        }
    }
    return found;
}

void CLessonClient::Signal(int signalNumber) {
    if (m_pid > 0) {
        kill(m_pid, signalNumber);
    }
}

int CLessonClient::WaitExit(int seconds) {
    if (m_pid <= 0) {
        return -1;
    }
    if (m_pidFd >= 0) {
        pollfd ended{m_pidFd, POLLIN, 0};
        if (poll(&ended, 1, seconds * 1000) <= 0) {
            return -2;
        }
    }
    m_pid = 0;
    _StopReading();
    return m_process.Finish();
}

// ---- the run ----

CLessonRun::CLessonRun(SLessonRunOptions options) : m_options(std::move(options)) {}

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
    if (!m_service.Start(KES_LESSON_SERVICE_PROGRAM, args)) {
        m_error = "the lesson service did not start";
        return false;
    }
    std::string line = m_service.WaitLine(std::string(kServicePrefix) + "address ", 30000);
    if (line.empty()) {
        m_error = "the lesson service did not tell its address";
        return false;
    }
    m_serviceAddress = line.substr(line.rfind(' ') + 1);
    m_serviceReader = std::thread([this] { ReadLines(m_service, m_serviceLines, m_stopService); });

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
    return m_serviceLines.WaitForMatch([&](const std::string& line) { return line.find(text) != std::string::npos; },
                                       count, seconds);
}

std::string CLessonRun::Session(const std::string& role) const {
    auto found = m_sessions.find(role);
    return found != m_sessions.end() ? found->second : std::string();
}

std::vector<std::string> CLessonRun::Roles() const {
    return m_roles;
}

CLessonClient* CLessonRun::StartClient(const std::string& role) {
    std::string session = Session(role);
    if (session.empty() || m_clients.count(role) != 0 || !m_broker) {
        return nullptr;
    }
    std::filesystem::path folder = m_folder.Path() / role;
    for (const char* sub : {"home", "tmp", "Logs"}) {
        std::filesystem::create_directories(folder / sub);
    }
    std::filesystem::create_directories(folder / "run");
    chmod((folder / "run").c_str(), 0700);
    std::vector<std::string> env = {
        "KES_LOG_STDERR=1",
        "KES_LOG_DIR=" + (folder / "Logs").string(),
        "HOME=" + (folder / "home").string(),
        "TMPDIR=" + (folder / "tmp").string(),
        "KES_REGISTRY_FILE=" + (folder / "registry.json").string(),
        "KES_RUNTIME_DIR=" + (folder / "run").string(),
        "KES_WIN32_BUS_DIR=" + (folder / "run").string(),
        "KES_RES_DIR=" + std::string(KES_SOURCE_DIR) + "/res",
        "KES_ApiScheme=http",
        "KES_ApiHostTest=" + m_serviceAddress,
        "KES_RTCNET_ADDRESS=" + m_broker->Address(),
        "LANG=C.UTF-8",
    };
    if (m_options.clockScale > 1) {
        env.push_back("KES_CLOCK_SCALE=" + std::to_string(m_options.clockScale));
    }
    // KES_HEADLESS: the clients are drawn on the display, or not, as the
    // program that runs the lesson is.
    InheritEnv(env, {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "PATH", "DISPLAY",
                     "XAUTHORITY", "KES_HEADLESS"});
    auto more = m_options.clientEnv.find(role);
    if (more != m_options.clientEnv.end()) {
        env.insert(env.end(), more->second.begin(), more->second.end());
    }
    auto client = std::make_unique<CLessonClient>(role, folder.string());
    if (!client->Start(KES_LESSON_CLIENT_PROGRAM, session, env)) {
        return nullptr;
    }
    CLessonClient* started = client.get();
    m_clients[role] = std::move(client);
    return started;
}

CLessonClient* CLessonRun::Client(const std::string& role) {
    auto found = m_clients.find(role);
    return found != m_clients.end() ? found->second.get() : nullptr;
}

void CLessonRun::StopAll() {
    m_clients.clear();
    if (m_service.Pid() > 0) {
        kill(m_service.Pid(), SIGTERM);
        m_stopService = true;
        if (m_serviceReader.joinable()) {
            m_serviceReader.join();
        }
        m_service.Finish();
    }
    if (m_broker) {
        m_broker->Stop();
        m_broker.reset();
    }
}

}  // namespace kestest
