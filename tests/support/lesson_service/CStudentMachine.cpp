#include "CStudentMachine.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include <cJSON.h>

#include "CChildProcess.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace kestest {

namespace {

// A hard link where the file system allows it, else a copy: the program's
// own path must be in the machine's folder (its folder is where it keeps its
// files), so a symbolic link would not do.
bool Place(const fs::path& file, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    fs::remove(target, ec);
    ec.clear();
    fs::create_hard_link(file, target, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

// A library the programs load by name beside themselves, as the build
// places it.
bool LinkBeside(const fs::path& file, const fs::path& target) {
    std::error_code ec;
    fs::remove(target, ec);
    ec.clear();
    fs::create_symlink(file, target, ec);
    return !ec;
}

// The processes whose environment holds `marker` ("NAME=value"), from
// /proc: every process of a machine inherits its runtime folder's name,
// including those whose parent ended before them.
std::vector<pid_t> ProcessesWith(const std::string& marker) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    const pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0 || pid == self) {
            continue;
        }
        std::ifstream environ(std::string("/proc/") + entry->d_name + "/environ", std::ios::binary);
        std::string item;
        while (std::getline(environ, item, '\0')) {
            if (item == marker) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

// The file name of a process's program; "" when it cannot be read.
std::string ProgramFileOf(pid_t pid) {
    std::error_code ec;
    std::string path = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    return ec ? std::string() : fs::path(path).filename().string();
}

// The programs of the suite that Kestrin and KestrinLive look up by name.
const std::vector<std::string> kSuitePrograms = {"Kestrin", "KestrinLive", "obs32", "TarvoLive"};

}  // namespace

CStudentMachine::CStudentMachine(StudentMachineSetup setup)
    : m_setup(std::move(setup)), m_mark(UniqueMark('m')) {}

CStudentMachine::~CStudentMachine() {
    KillAll();
}

std::string CStudentMachine::ProgramDir() const {
    return (fs::path(m_setup.folder) / "Kestrin").string();
}

std::string CStudentMachine::FileName(const std::string& program) const {
    return program + m_mark;
}

std::string CStudentMachine::UniqueMark(char letter) {
    static std::atomic<int> next{0};
    return std::string("_") + letter + std::to_string(getpid()) + "_" + std::to_string(next++);
}

std::string CStudentMachine::FileNameMap(const std::string& mark, const std::vector<std::string>& programs) {
    std::string map;
    for (const std::string& program : programs) {
        map += (map.empty() ? "" : ",") + program + ".exe=" + program + mark;
    }
    return map;
}

bool CStudentMachine::Prepare() {
    const fs::path root(m_setup.folder);
    const fs::path programs(ProgramDir());
    std::error_code ec;
    for (const char* sub : {"home", "tmp", "Logs", "Kestrin/DeviceCheck", "Kestrin/cef-extensions"}) {
        fs::create_directories(root / sub, ec);
    }
    fs::create_directories(root / "run", ec);
    chmod((root / "run").c_str(), 0700);
    if (!Place(KES_MACHINE_KESTRIN, programs / FileName("Kestrin")) ||
        !Place(std::string(KES_SOURCE_DIR) + "/res/DeviceCheck/mysoul.mp3",
               programs / "DeviceCheck" / "mysoul.mp3")) {
        m_error = "cannot place Kestrin on the student's machine";
        return false;
    }
    if (!PlaceLive(programs.string(), &m_error, FileName("KestrinLive"))) {
        return false;
    }
    std::ofstream facts(root / "facts.json", std::ios::trunc);
    facts << R"({"cameras": [{"id": "cam-1", "name": "USB Camera", "default": true}],)"
          << R"( "microphones": [{"id": "mic-1", "name": "Headset Microphone", "default": true}],)"
          << R"( "speakers": [{"id": "spk-1", "name": "Speakers", "default": true}]})"
          << "\n";
    if (!facts.flush()) {
        m_error = "cannot write the machine's facts";
        return false;
    }
    return true;
}

bool CStudentMachine::PlaceLive(const std::string& programDir, std::string* error,
                                const std::string& liveFileName) {
    const fs::path programs(programDir);
    std::error_code ec;
    fs::create_directories(programs / "cef-extensions", ec);
    const std::vector<std::pair<std::string, fs::path>> placed = {
        {KES_MACHINE_LIVE, programs / liveFileName},
        {KES_MACHINE_RESLIB, programs / "libKesRes.so"},
        {KES_MACHINE_EXTENSION, programs / "cef-extensions" / fs::path(KES_MACHINE_EXTENSION).filename()},
    };
    for (const auto& item : placed) {
        if (!Place(item.first, item.second)) {
            *error = "cannot place " + item.first + " in " + programDir;
            return false;
        }
    }
    for (const char* library : {KES_MACHINE_NIM_LIBS}) {
        if (!LinkBeside(library, programs / fs::path(library).filename())) {
            *error = std::string("cannot place ") + library + " in " + programDir;
            return false;
        }
    }
    if (!LinkBeside(std::string(KES_SOURCE_DIR) + "/res", programs / "res")) {
        *error = "cannot place the resources in " + programDir;
        return false;
    }
    return true;
}

bool CStudentMachine::PlaceFile(const std::string& file, const std::string& target) {
    return Place(file, target);
}

std::vector<std::string> CStudentMachine::Environment() const {
    const fs::path root(m_setup.folder);
    std::vector<std::string> env = {
        "KES_LOG_STDERR=1",
        "KES_LOG_DIR=" + (root / "Logs").string(),
        "HOME=" + (root / "home").string(),
        "TMPDIR=" + (root / "tmp").string(),
        "KES_REGISTRY_FILE=" + (root / "registry.json").string(),
        "KES_RUNTIME_DIR=" + (root / "run").string(),
        "KES_WIN32_BUS_DIR=" + (root / "run").string(),
        "KES_MACHINE_FACTS=" + (root / "facts.json").string(),
        "KES_RES_DIR=" + std::string(KES_SOURCE_DIR) + "/res",
        "LANG=zh_CN.UTF-8",
        // Production, as Kestrin selects it, and the test settings alike
        // name the run's service and its media application.
        "KES_ApiScheme=http",
        "KES_ApiHostOnline=" + m_setup.serviceAddress,
        "KES_ApiHostTest=" + m_setup.serviceAddress,
        "KES_RtcAppIdOnline=" + m_setup.rtcAppId,
        "KES_RtcAppIdTest=" + m_setup.rtcAppId,
        "KES_RTCNET_ADDRESS=" + m_setup.brokerAddress,
        "KES_WIN32_FILE_NAMES=" + FileNameMap(m_mark, kSuitePrograms),
    };
    if (!m_setup.secondAppId.empty()) {
        env.push_back("KES_SecondAppId=" + m_setup.secondAppId);
    }
    if (m_setup.clockScale > 1) {
        env.push_back("KES_CLOCK_SCALE=" + std::to_string(m_setup.clockScale));
    }
    InheritEnv(env, {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "PATH", "DISPLAY",
                     "XAUTHORITY", "KES_HEADLESS"});
    return env;
}

CProgramRun* CStudentMachine::StartKestrin(const std::vector<std::string>& args, bool scripted) {
    std::vector<std::string> env = Environment();
    if (scripted && !m_setup.uiScript.empty()) {
        std::string script = _ScriptForMachine();
        if (script.empty()) {
            return nullptr;
        }
        env.push_back("KES_UI_SCRIPT=" + script);
    }
    auto program = std::make_unique<CProgramRun>("Kestrin", m_setup.folder);
    if (!program->Start(ProgramDir() + "/" + FileName("Kestrin"), args, env)) {
        return nullptr;
    }
    m_programs.push_back(std::move(program));
    return m_programs.back().get();
}

CProgramRun* CStudentMachine::StartLive(const std::string& session) {
    return StartLive(std::vector<std::string>{session});
}

CProgramRun* CStudentMachine::StartLive(const std::vector<std::string>& args) {
    auto program = std::make_unique<CProgramRun>("KestrinLive", m_setup.folder);
    if (!program->Start(ProgramDir() + "/" + FileName("KestrinLive"), args, Environment())) {
        return nullptr;
    }
    m_programs.push_back(std::move(program));
    return m_programs.back().get();
}

std::vector<pid_t> CStudentMachine::Processes() const {
    return ProcessesWith("KES_RUNTIME_DIR=" + (fs::path(m_setup.folder) / "run").string());
}

std::vector<pid_t> CStudentMachine::Processes(const std::string& program) const {
    std::vector<pid_t> named;
    for (pid_t pid : Processes()) {
        if (ProgramFileOf(pid) == FileName(program)) {
            named.push_back(pid);
        }
    }
    return named;
}

std::string CStudentMachine::_ScriptForMachine() const {
    const std::string text = ReadAll(m_setup.uiScript);
    std::unique_ptr<cJSON, void (*)(cJSON*)> doc(cJSON_Parse(text.c_str()), cJSON_Delete);
    const cJSON* program = cJSON_GetObjectItemCaseSensitive(doc.get(), "program");
    if (!cJSON_IsString(program)) {
        return m_setup.uiScript;  // a script for every program, or one the scripted user will refuse
    }
    cJSON_ReplaceItemInObjectCaseSensitive(doc.get(), "program",
                                           cJSON_CreateString(FileName(program->valuestring).c_str()));
    std::unique_ptr<char, void (*)(void*)> printed(cJSON_Print(doc.get()), cJSON_free);
    const std::string path = (fs::path(m_setup.folder) / "ui_script.json").string();
    std::ofstream out(path, std::ios::trunc);
    out << (printed ? printed.get() : "") << "\n";
    return printed && out.flush() ? path : std::string();
}

void CStudentMachine::KillAll() {
    for (pid_t pid : Processes()) {
        kill(pid, SIGKILL);
    }
    m_programs.clear();
}

std::vector<pid_t> CStudentMachine::LiveClients() const {
    std::vector<pid_t> clients;
    for (pid_t pid : Processes("KestrinLive")) {
        if (ReadAll("/proc/" + std::to_string(pid) + "/cmdline").find("--type=") == std::string::npos) {
            clients.push_back(pid);
        }
    }
    return clients;
}

bool CStudentMachine::ReadLogin(const std::string& loginsFile, const std::string& role, std::string* phone,
                                std::string* password) {
    std::ifstream logins(loginsFile);
    for (std::string who, p, w; logins >> who >> p >> w;) {
        if (who == role) {
            *phone = p;
            *password = w;
            return true;
        }
    }
    return false;
}

std::string CStudentMachine::DayScript(const std::string& phone, const std::string& password) {
    std::string text = ReadAll(std::string(KES_SOURCE_DIR) + "/scripts/student_day.json");
    for (const auto& [from, to] : {std::make_pair(std::string("@PHONE@"), phone),
                                   std::make_pair(std::string("@PASSWORD@"), password)}) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

std::string CStudentMachine::RtcAppOf(const std::vector<std::pair<std::string, std::string>>& accounts) {
    for (const auto& account : accounts) {
        if (account.first.rfind("a.", 0) == 0) {
            size_t end = account.first.find('.', 2);
            return account.first.substr(2, end - 2);
        }
    }
    return std::string();
}

}  // namespace kestest
