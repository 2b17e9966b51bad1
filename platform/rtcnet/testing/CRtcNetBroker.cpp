#include "CRtcNetBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "CClient.h"
#include "KesClock.h"
#include "Loglane.h"
#include "RtcNetNames.h"

extern char** environ;

namespace KesRtcNet {

namespace {

constexpr uint64_t kReadyWaitMs = 10000;

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

std::string RandomSecret() {
    std::random_device device;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string secret;
    for (int i = 0; i < 24; ++i) {
        secret += kChars[device() % 36];
    }
    return secret;
}

// Runs a program without a shell and waits for it; its exit code or -1.
int RunAndWait(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string CurrentUserName() {
    passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : std::string();
}

}  // namespace

CRtcNetBroker::CRtcNetBroker(std::string folder) : m_folder(std::move(folder)) {
    if (m_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kes-rtcnet-XXXXXX").string();
        if (mkdtemp(&pattern[0]) != nullptr) {
            m_folder = pattern;
            m_ownFolder = true;
        }
    } else {
        std::error_code error;
        std::filesystem::create_directories(m_folder, error);
    }
    m_adminPassword = RandomSecret();
    m_accounts[kAdminUser] = m_adminPassword;
}

CRtcNetBroker::~CRtcNetBroker() {
    Stop();
    if (m_ownFolder) {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
}

bool CRtcNetBroker::LogContains(const std::string& text) const {
    std::ifstream log(m_folder + "/mosquitto.log");
    std::string line;
    while (std::getline(log, line)) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string CRtcNetBroker::Address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

bool CRtcNetBroker::_WritePasswords() {
    // mosquitto_passwd -U hashes every line of a plain file; a file already
    // hashed would be hashed twice. So the plain list is written whole to a
    // new file, hashed there and moved over the one the broker reads.
    std::string plain = m_folder + "/passwd.new";
    {
        std::ofstream out(plain, std::ios::trunc);
        for (const auto& [user, password] : m_accounts) {
            out << user << ':' << password << '\n';
        }
        if (!out) {
            return false;
        }
    }
    chmod(plain.c_str(), 0600);
    if (RunAndWait({"mosquitto_passwd", "-U", plain}) != 0) {
        Loglane::ErrorLog("rtcnet broker: mosquitto_passwd failed");
        return false;
    }
    std::error_code error;
    std::filesystem::rename(plain, m_folder + "/passwd", error);
    return !error;
}

bool CRtcNetBroker::_WriteFiles() {
    std::ofstream acl(m_folder + "/acl", std::ios::trunc);
    acl << "pattern read kes/#\n"
        << "pattern write kes/+/+/+/%u/#\n";
    std::ofstream conf(m_folder + "/mosquitto.conf", std::ios::trunc);
    conf << "listener " << m_port << " 127.0.0.1\n"
         << "allow_anonymous false\n"
         << "password_file " << m_folder << "/passwd\n"
         << "acl_file " << m_folder << "/acl\n"
         << "persistence false\n"
         << "log_dest file " << m_folder << "/mosquitto.log\n"
         << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
         // A receiver that falls behind a burst of texts (each sender waits
         // for the broker's answer, not for the receivers) must get every
         // one: past the queue's bound the broker drops QoS 1 messages it
         // already acknowledged. The bytes bound holds a stalled video
         // receiver's queue.
         << "max_queued_messages 100000\n"
         << "max_queued_bytes 67108864\n"
         << "max_inflight_messages 0\n"
         // A message right after another (an answer, then the sender's own
         // copy) leaves at once instead of waiting for the first's
         // acknowledgement, which the receiver may delay.
         << "set_tcp_nodelay true\n"
         // As the services do: nothing larger than a frame is taken in.
         << "message_size_limit " << kMaxFrameBytes << "\n";
    // As root mosquitto would switch to its own user and lose access to
    // this folder; naming the current user keeps it.
    std::string user = CurrentUserName();
    if (!user.empty()) {
        conf << "user " << user << "\n";
    }
    return acl.good() && conf.good() && _WritePasswords();
}

bool CRtcNetBroker::_Launch() {
    std::string config = m_folder + "/mosquitto.conf";
    std::string output = m_folder + "/mosquitto.out";
    pid_t pid = fork();
    if (pid < 0) {
        Loglane::ErrorLog("rtcnet broker: mosquitto could not be started");
        return false;
    }
    if (pid == 0) {
        // The broker ends with whoever started it, even one killed; its
        // own process group keeps a Ctrl-C meant for the parent from it,
        // and its output goes to its folder, never into the parent's pipes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setpgid(0, 0);
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, 0);
        }
        execlp("mosquitto", "mosquitto", "-c", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
    return true;
}

bool CRtcNetBroker::_WaitReady() {
    // Ready only after a first CONNACK: a SIGTERM sent before mosquitto set
    // up its handlers could be lost.
    ClientConfig config;
    config.userName = kAdminUser;
    config.password = m_adminPassword;
    config.address = Address();
    m_admin = std::make_unique<CClient>(config, nullptr);
    if (!m_admin->Open()) {
        return false;
    }
    uint64_t deadline = KesClock::NowMs() + kReadyWaitMs;
    while (KesClock::NowMs() < deadline) {
        if (m_admin->WaitConnected(200)) {
            return true;
        }
        int status = 0;
        if (m_pid != 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            Loglane::ErrorLog("rtcnet broker: mosquitto ended at start");
            return false;
        }
    }
    return false;
}

bool CRtcNetBroker::Start(bool exportAddress) {
    if (m_folder.empty()) {
        return false;
    }
    if (m_port == 0) {
        m_port = FreeLoopbackPort();
    }
    if (m_port == 0 || !_WriteFiles()) {
        return false;
    }
    if (exportAddress) {
        setenv("KES_RTCNET_ADDRESS", Address().c_str(), 1);
    }
    if (!_Launch()) {
        return false;
    }
    if (!_WaitReady()) {
        Stop();
        return false;
    }
    return true;
}

void CRtcNetBroker::Stop() {
    if (m_admin) {
        m_admin->Close();
        m_admin.reset();
    }
    if (m_pid != 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
}

bool CRtcNetBroker::Restart() {
    Stop();
    // The port was just given up; a start that lost the race for it is
    // tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (_Launch() && _WaitReady()) {
            return true;
        }
        Stop();
    }
    return false;
}

bool CRtcNetBroker::AddAccount(const std::string& userName, const std::string& password) {
    if (userName.empty() || userName.find(':') != std::string::npos || userName == kAdminUser ||
        password.find('\n') != std::string::npos) {
        return false;
    }
    m_accounts[userName] = password;
    if (m_pid == 0) {
        return true;  // written at Start
    }
    if (!_WritePasswords() || kill(m_pid, SIGHUP) != 0) {
        return false;
    }
    // The broker reloads the file on its own time: the account counts as
    // added once a login with it is accepted.
    uint64_t deadline = KesClock::NowMs() + kReadyWaitMs;
    while (KesClock::NowMs() < deadline) {
        ClientConfig config;
        config.userName = userName;
        config.password = password;
        config.address = Address();
        CClient probe(config, nullptr);
        if (probe.Open() && probe.WaitConnected(1000)) {
            return true;
        }
    }
    return false;
}

bool CRtcNetBroker::RemoveAccount(const std::string& userName) {
    if (userName == kAdminUser || m_accounts.erase(userName) == 0) {
        return false;
    }
    if (m_pid == 0) {
        return true;
    }
    return _WritePasswords() && kill(m_pid, SIGHUP) == 0;
}

bool CRtcNetBroker::Cut(const std::string& userName, uint64_t holdMs) {
    if (!m_admin) {
        return false;
    }
    // The fixture's own connection can be between two connections (the
    // broker re-reading its accounts): the command then waits for it, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool wasConnected = m_admin->IsConnected();
        int reason = m_admin->Publish(ControlTopic(userName), "cut " + std::to_string(holdMs), false);
        if (reason >= 0) {
            return reason < 128;
        }
        if (wasConnected || !m_admin->WaitConnected(kReadyWaitMs)) {
            return false;
        }
    }
    return false;
}

}  // namespace KesRtcNet
