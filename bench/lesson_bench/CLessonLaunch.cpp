/*
 * Brings up a lesson in three steps that depend on each other and takes it down again.
 * StartService must come first, since it yields the address, the session lines and the accounts
 * file. StartBroker reads that file, and StartClients hands the service's and the broker's
 * addresses to every client through its environment. A step that returns false leaves what it had
 * already started in the members, where EndAll, also run by the destructor, finds it.
 */
#include "CLessonLaunch.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LessonLog.h"
#include "ProcStats.h"

namespace lessonbench {

namespace {

// The start of the output line that StartService waits for; it has to match the service's own
// text.
const char kServicePrefix[] = "kes_lesson_service: ";

// Waits until `pid` (not our child) has ended, at most `timeoutMs`: through
// a process file descriptor, which becomes readable when it ends.
bool WaitGone(pid_t pid, int timeoutMs) {
    // waitpid works only for children, and these processes were started by a client. A failed open
    // may just mean that the process has already ended, so the fallback asks once and does not
    // wait.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return !IsAlive(pid);
    }
    pollfd watch{fd, POLLIN, 0};
    int ready = poll(&watch, 1, timeoutMs);
    close(fd);
    return ready > 0 || !IsAlive(pid);
}

}  // namespace

CLessonLaunch::CLessonLaunch(std::string folder, int students) : m_folder(std::move(folder)), m_students(students) {
    std::filesystem::create_directories(m_folder);
}

CLessonLaunch::~CLessonLaunch() {
    EndAll();
}

bool CLessonLaunch::StartService(const std::string& program, const std::string& siteDir,
                                 const std::string& pageQuery) {
    std::string sessions = m_folder + "/sessions.txt";
    std::vector<std::string> args = {"--site", siteDir, "--accounts", m_folder + "/accounts.txt", "--sessions",
                                     sessions, "--students", std::to_string(m_students)};
    if (!pageQuery.empty()) {
        args.push_back("--page-query");
        args.push_back(pageQuery);
    }
    if (!m_service.Start(program, args, kestest::ChangedEnvironment({}), 1)) {
        return false;
    }
    // The address line also serves as the signal that the service is up, so the sessions file is
    // read only after it. The address is whatever follows the last blank.
    std::string line = m_service.WaitFor(std::string(kServicePrefix) + "address ", 15000);
    if (line.empty()) {
        return false;
    }
    m_serviceAddress = line.substr(line.rfind(' ') + 1);
    std::ifstream in(sessions);
    std::string entry;
    while (std::getline(in, entry)) {
        // Split at the first blank only: the role is the key, and the rest, further blanks
        // included, is the session line.
        size_t blank = entry.find(' ');
        if (blank != std::string::npos) {
            m_sessions[entry.substr(0, blank)] = entry.substr(blank + 1);
        }
    }
    // One entry per student and one for the teacher: 2 students need 3. A role listed twice counts
    // once in the map and so fails the check.
    return static_cast<int>(m_sessions.size()) == m_students + 1;
}

bool CLessonLaunch::StartBroker(const std::map<std::string, std::string>& extra) {
    m_broker.reset(new KesRtcNet::CRtcNetBroker(m_folder + "/broker"));
    std::ifstream accounts(m_folder + "/accounts.txt");
    std::string line;
    while (std::getline(accounts, line)) {
        // The first colon separates user from password, so a password may itself contain colons.
        size_t colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos) {
            continue;
        }
        if (!m_broker->AddAccount(line.substr(0, colon), line.substr(colon + 1))) {
            return false;
        }
    }
    for (const auto& account : extra) {
        if (!m_broker->AddAccount(account.first, account.second)) {
            return false;
        }
    }
    return m_broker->Start(false);
}

bool CLessonLaunch::StartClients(const std::string& program, const std::string& resDir) {
    std::vector<std::string> roles = {"teacher"};
    for (int i = 1; i <= m_students; ++i) {
        roles.push_back("student" + std::to_string(i));
    }
    // Prepared first, so that the clients start as close together as can be.
    std::vector<std::vector<std::string>> envs;
    for (const std::string& role : roles) {
        std::string dir = m_folder + "/" + role;
        for (const char* sub : {"/home", "/tmp", "/Logs"}) {
            std::filesystem::create_directories(dir + sub);
        }
        // mkdir creates no parents, so it relies on the loop above having made `dir`. Mode 0700
        // keeps the runtime folder to this user.
        mkdir((dir + "/run").c_str(), 0700);
        envs.push_back(kestest::ChangedEnvironment({
            "KES_LOG_DIR=" + dir + "/Logs",
            "KES_REGISTRY_FILE=" + dir + "/registry.json",
            "HOME=" + dir + "/home",
            "TMPDIR=" + dir + "/tmp",
            "KES_RUNTIME_DIR=" + dir + "/run",
            "KES_WIN32_BUS_DIR=" + dir + "/run",
            "KES_WIN32_BUS_PRIVATE=",
            "KES_CLOCK_SCALE=",
            "KES_ApiScheme=http",
            "KES_ApiHostTest=" + m_serviceAddress,
            "KES_RTCNET_ADDRESS=" + m_broker->Address(),
            "KES_LOG_STDERR=1",
            "KES_RES_DIR=" + resDir,
        }));
    }
    m_launchMs = WallNowMs();
    for (size_t i = 0; i < roles.size(); ++i) {
        SLessonClient client;
        client.role = roles[i];
        // Follows the order of the roles: the teacher is 20001, student1 20002 and so on.
        client.uid = 20001 + static_cast<uint32_t>(i);
        client.folder = m_folder + "/" + roles[i];
        client.process.reset(new CLoggedChild());
        // The session line is passed as a single argument, and descriptor 2 is captured because
        // KES_LOG_STDERR sends the log there. A client enters m_clients only once it has started.
        if (!client.process->Start(program, {m_sessions[roles[i]]}, envs[i], 2)) {
            return false;
        }
        m_clients.push_back(std::move(client));
    }
    return true;
}

std::vector<std::string> CLessonLaunch::EndClients() {
    std::vector<std::string> report;
    for (SLessonClient& client : m_clients) {
        // Kill resets the pid to 0, so a second call, as from EndAll after EndClients, passes over
        // clients already ended.
        if (client.process->Pid() <= 0) {
            continue;
        }
        // Must be listed before the kill: once the client is dead its children get another parent
        // and can no longer be found from its pid.
        std::vector<pid_t> helpers = Descendants(client.process->Pid());
        client.process->Kill();
        int left = 0;
        for (pid_t helper : helpers) {
            // They notice that their client has gone and end by themselves.
            if (!WaitGone(helper, 5000)) {
                kill(helper, SIGKILL);
                ++left;
            }
        }
        char line[160];
        // With 4 helpers of which 1 stayed, this reads "3 engine processes ended with it, 1 killed
        // by pid".
        snprintf(line, sizeof(line), "%s: ended by SIGKILL; %zu engine processes ended with it%s", client.role.c_str(),
                 helpers.size() - static_cast<size_t>(left),
                 left > 0 ? (", " + std::to_string(left) + " killed by pid").c_str() : "");
        report.push_back(line);
    }
    return report;
}

void CLessonLaunch::EndAll() {
    EndClients();
    if (m_service.Pid() > 0) {
        m_service.Terminate(5000);
    }
    if (m_broker) {
        m_broker->Stop();
        m_broker.reset();
    }
}

}  // namespace lessonbench
