// Processes of our Win32 subset over posix_spawn, pidfds and /proc.
#include "Process.h"

#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "CHandleTable.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "ShellOpen.h"

extern char** environ;

using KesWin32::CHandleTable;
using KesWin32::CKernelObject;

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
// The one module a process lists: its program, at the classic image base.
const HMODULE kMainModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
// Carries the starter's show flag to the child (GetStartupInfoW).
const char kShowVariable[] = "KES_SHOW_WINDOW";

CHandleTable& Handles() {
    return CHandleTable::Instance();
}

int PidfdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int PidfdSendSignal(int pidfd, int signalNumber) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0));
}

// One running process that this process watches. Fields below `pid` and
// `pidfd` are guarded by the handle table's lock, as the objects' states are.
struct SInstance {
    pid_t pid = 0;
    int pidfd = -1;
    bool ownChild = false;
    bool ended = false;
    bool terminateAsked = false;
    DWORD terminateCode = 0;
    DWORD exitCode = STILL_ACTIVE;
    // Handle objects of this process (process and thread handles).
    std::vector<std::weak_ptr<CKernelObject>> objects;
};

// A process handle: waitable like an event that the watcher sets when the
// process ends.
class CProcessObject : public CKernelObject {
public:
    CProcessObject(const std::shared_ptr<SInstance>& instance, DWORD access)
        : CKernelObject(Kind::Process), instance(instance), access(access) {}

    const std::shared_ptr<SInstance> instance;
    const DWORD access;
};

// Process-wide state: watched processes, our own children and the handle
// objects that are processes. Lock order: g_lock, then the handle table's.
struct SRegistry {
    std::mutex lock;
    std::vector<std::shared_ptr<SInstance>> watched;
    std::map<pid_t, std::weak_ptr<SInstance>> byPid;
    std::set<pid_t> ownChildren;
    std::map<const CKernelObject*, std::weak_ptr<CProcessObject>> processObjects;
    int wakeFd = -1;
    bool watcherStarted = false;
};

SRegistry& Registry() {
    // Never destroyed: the watcher thread runs until the process ends.
    static SRegistry* registry = new SRegistry();
    return *registry;
}

void WakeWatcher(SRegistry& registry) {
    uint64_t one = 1;
    if (registry.wakeFd >= 0) {
        ssize_t written = write(registry.wakeFd, &one, sizeof(one));
        (void)written;
    }
}

// The process has ended: reap it when it is our child, record its exit code
// and signal its handles. g_lock held.
void EndInstanceLocked(SRegistry& registry, const std::shared_ptr<SInstance>& instance) {
    int status = 0;
    bool reaped = false;
    if (instance->ownChild) {
        pid_t got;
        do {
            got = waitpid(instance->pid, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got == 0) {
            // Reported as ended a moment before it can be reaped: it is
            // past the point of no return, so this wait is short.
            do {
                got = waitpid(instance->pid, &status, 0);
            } while (got < 0 && errno == EINTR);
        }
        reaped = got == instance->pid;
        registry.ownChildren.erase(instance->pid);
    }
    std::lock_guard<std::mutex> guard(Handles().Lock());
    // Closed under the lock that TerminateProcess reads it under.
    close(instance->pidfd);
    instance->pidfd = -1;
    instance->ended = true;
    if (instance->terminateAsked) {
        instance->exitCode = instance->terminateCode;
    } else if (reaped && WIFEXITED(status)) {
        instance->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (reaped && WIFSIGNALED(status)) {
        instance->exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
    } else {
        instance->exitCode = 0;
    }
    for (const auto& weak : instance->objects) {
        auto object = weak.lock();
        if (object) {
            object->exitCode = instance->exitCode;
            object->signaled = true;
        }
    }
    Handles().Changed().notify_all();
}

void WatchProcesses() {
    SRegistry& registry = Registry();
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<SInstance>> polled;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(registry.lock);
            // Processes of others whose handles are all closed need no watch.
            {
                std::lock_guard<std::mutex> handles(Handles().Lock());
                auto unused = [](const std::shared_ptr<SInstance>& instance) {
                    if (instance->ownChild) {
                        return false;
                    }
                    for (const auto& weak : instance->objects) {
                        if (!weak.expired()) {
                            return false;
                        }
                    }
                    return true;
                };
                for (auto it = registry.watched.begin(); it != registry.watched.end();) {
                    if (unused(*it)) {
                        close((*it)->pidfd);
                        (*it)->pidfd = -1;
                        (*it)->ended = true;
                        it = registry.watched.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            fds.assign(1, pollfd{registry.wakeFd, POLLIN, 0});
            polled = registry.watched;
            for (const auto& instance : polled) {
                fds.push_back(pollfd{instance->pidfd, POLLIN, 0});
            }
        }
        int ready = poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            continue;  // EINTR
        }
        if (fds[0].revents != 0) {
            uint64_t count = 0;
            ssize_t got = read(registry.wakeFd, &count, sizeof(count));
            (void)got;
        }
        std::lock_guard<std::mutex> guard(registry.lock);
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const auto& instance = polled[i - 1];
            auto it = std::find(registry.watched.begin(), registry.watched.end(), instance);
            if (it == registry.watched.end()) {
                continue;
            }
            registry.watched.erase(it);
            EndInstanceLocked(registry, instance);
        }
    }
}

// g_lock held.
bool StartWatcherLocked(SRegistry& registry) {
    if (registry.watcherStarted) {
        return true;
    }
    registry.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (registry.wakeFd < 0) {
        return false;
    }
    try {
        std::thread(WatchProcesses).detach();
    } catch (const std::system_error&) {
        close(registry.wakeFd);
        registry.wakeFd = -1;
        return false;
    }
    registry.watcherStarted = true;
    return true;
}

// A new handle object of the instance, registered as a process handle.
// g_lock held.
HANDLE AddProcessHandleLocked(SRegistry& registry, const std::shared_ptr<SInstance>& instance, DWORD access) {
    auto object = std::make_shared<CProcessObject>(instance, access);
    registry.processObjects[object.get()] = object;
    std::lock_guard<std::mutex> guard(Handles().Lock());
    object->exitCode = instance->exitCode;
    object->signaled = instance->ended;
    instance->objects.push_back(object);
    for (auto it = registry.processObjects.begin(); it != registry.processObjects.end();) {
        it = it->second.expired() ? registry.processObjects.erase(it) : std::next(it);
    }
    return Handles().AddLocked(object);
}

// The process object behind a handle; nullptr (ERROR_INVALID_HANDLE) when
// the handle is no process. Checks the access right (ERROR_ACCESS_DENIED).
std::shared_ptr<CProcessObject> ProcessOf(HANDLE handle, DWORD neededAccess) {
    auto object = Handles().Get(handle);
    std::shared_ptr<CProcessObject> process;
    if (object) {
        SRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.processObjects.find(object.get());
        if (it != registry.processObjects.end()) {
            process = it->second.lock();
            if (process.get() != object.get()) {
                process.reset();
            }
        }
    }
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (neededAccess != 0 && (process->access & neededAccess) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return process;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program file of a process: /proc/<pid>/exe, else the first word of
// its command line. "" when neither can be read (a kernel thread, an ended
// process, another user's process without the right to look).
std::string ImagePathOf(pid_t pid, bool allowCommandLine) {
    std::string base = "/proc/" + std::to_string(pid);
    char buffer[4096];
    ssize_t length = readlink((base + "/exe").c_str(), buffer, sizeof(buffer) - 1);
    if (length > 0) {
        std::string path(buffer, static_cast<size_t>(length));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
            path.resize(path.size() - deleted.size());
        }
        return path;
    }
    if (!allowCommandLine) {
        return std::string();
    }
    std::string commandLine = ReadFileText(base + "/cmdline");
    return commandLine.substr(0, commandLine.find('\0'));
}

// State, parent and thread count from /proc/<pid>/stat; false when gone.
bool ReadStat(pid_t pid, char& state, DWORD& parent, DWORD& threads) {
    std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    // The short name in parentheses may hold anything, ')' included.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field && values.size() < 18) {
        values.push_back(field);
    }
    if (values.size() < 18) {
        return false;
    }
    // After the name: state, ppid, ... num_threads is the 18th.
    state = values[0].empty() ? '?' : values[0][0];
    parent = static_cast<DWORD>(strtoul(values[1].c_str(), nullptr, 10));
    threads = static_cast<DWORD>(strtoul(values[17].c_str(), nullptr, 10));
    return true;
}

bool IsProcessOfOtherUser(pid_t pid) {
    struct stat info {};
    return stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid != geteuid();
}

// ---- snapshot objects ---------------------------------------------------------

struct SSnapshotEntry {
    DWORD pid;
    DWORD parent;
    DWORD threads;
    std::wstring name;
};

class CSnapshotObject : public CKernelObject {
public:
    CSnapshotObject() : CKernelObject(Kind::Snapshot) {}
    std::vector<SSnapshotEntry> entries;
    size_t next = 0;
};

std::mutex g_snapshotLock;
std::map<const CKernelObject*, std::weak_ptr<CSnapshotObject>> g_snapshots;

std::shared_ptr<CSnapshotObject> SnapshotOf(HANDLE handle) {
    auto object = Handles().Get(handle);
    if (object) {
        std::lock_guard<std::mutex> guard(g_snapshotLock);
        auto it = g_snapshots.find(object.get());
        if (it != g_snapshots.end()) {
            auto snapshot = it->second.lock();
            if (snapshot.get() == object.get()) {
                return snapshot;
            }
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL FillEntry(HANDLE snapshotHandle, LPPROCESSENTRY32W entry, bool first) {
    auto snapshot = SnapshotOf(snapshotHandle);
    if (!snapshot) {
        return FALSE;
    }
    if (entry == nullptr || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_snapshotLock);
    if (first) {
        snapshot->next = 0;
    }
    if (snapshot->next >= snapshot->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const SSnapshotEntry& source = snapshot->entries[snapshot->next++];
    DWORD size = entry->dwSize;
    memset(entry, 0, sizeof(PROCESSENTRY32W));
    entry->dwSize = size;
    entry->th32ProcessID = source.pid;
    entry->th32ParentProcessID = source.parent;
    entry->cntThreads = source.threads;
    entry->pcPriClassBase = 8;
    KesWin32::CopyToBuffer(source.name, entry->szExeFile, MAX_PATH);
    return TRUE;
}

// ---- starting -------------------------------------------------------------------

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ProgramFolder() {
    std::string path = KesWin32::GetProgramPath();
    return path.empty() ? path : path.substr(0, path.rfind('/'));
}

// A program path given with a folder (or as an application name): as it
// stands, else under its platform file name. "" with the error set when
// neither is a program file.
std::string ResolveGivenProgram(const std::wstring& given) {
    std::string exact = KesWin32::WideToUtf8(given);
    if (IsExecutableFile(exact)) {
        return exact;
    }
    std::string mapped = KesWin32::WideToUtf8(KesWin32::MapFileName(given));
    if (IsExecutableFile(mapped)) {
        return mapped;
    }
    struct stat info {};
    if (stat(exact.c_str(), &info) == 0 || stat(mapped.c_str(), &info) == 0) {
        SetLastError(S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_EXE_FORMAT);
        return std::string();
    }
    std::string folder = mapped.substr(0, mapped.rfind('/') == std::string::npos ? 0 : mapped.rfind('/'));
    SetLastError(!folder.empty() && !IsFolder(folder) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return std::string();
}

// A bare program name: beside this program, in the working folder, then on
// the search path, under its own and its platform file name.
std::string SearchProgram(const std::wstring& name) {
    std::vector<std::string> names = {KesWin32::WideToUtf8(name),
                                      KesWin32::WideToUtf8(KesWin32::MapFileName(name))};
    std::vector<std::string> folders = {ProgramFolder(), "."};
    const char* path = getenv("PATH");
    std::istringstream pathList(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(pathList, folder, ':')) {
        if (!folder.empty()) {
            folders.push_back(folder);
        }
    }
    for (const std::string& candidateFolder : folders) {
        for (const std::string& candidate : names) {
            std::string full = candidateFolder + "/" + candidate;
            if (IsExecutableFile(full)) {
                return full;
            }
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::string();
}

std::vector<std::string> BuildEnvironment(LPVOID block, bool unicode, const STARTUPINFOW* startupInfo) {
    std::vector<std::string> env;
    if (block != nullptr && !unicode) {
        for (const char* entry = static_cast<const char*>(block); *entry != '\0';
             entry += strlen(entry) + 1) {
            env.push_back(entry);
        }
    } else if (block != nullptr) {
        for (const wchar_t* entry = static_cast<const wchar_t*>(block); *entry != L'\0';
             entry += wcslen(entry) + 1) {
            env.push_back(KesWin32::WideToUtf8(entry));
        }
    } else {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            env.push_back(*entry);
        }
    }
    const std::string prefix = std::string(kShowVariable) + "=";
    env.erase(std::remove_if(
                  env.begin(), env.end(),
                  [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; }),
              env.end());
    if (startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0) {
        env.push_back(prefix + std::to_string(startupInfo->wShowWindow));
    }
    return env;
}

DWORD SpawnError(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case ENOEXEC:
        case ELIBBAD:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
    if (processInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::wstring> args = KesWin32::SplitCommandLine(commandLine != nullptr ? commandLine : L"");
    std::string program;
    if (applicationName != nullptr && applicationName[0] != L'\0') {
        program = ResolveGivenProgram(applicationName);
        if (args.empty()) {
            args.push_back(applicationName);
        }
    } else if (args.empty() || args[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    } else if (args[0].find_first_of(L"\\/") != std::wstring::npos) {
        program = ResolveGivenProgram(args[0]);
    } else {
        program = SearchProgram(args[0]);
    }
    if (program.empty()) {
        DWORD error = GetLastError();
        Loglane::ErrorLog(
            "CreateProcessW: no program %s (error %u)",
            KesWin32::WideToUtf8(applicationName != nullptr && applicationName[0] != L'\0' ? applicationName
                                 : args.empty()                                            ? L""
                                                                                           : args[0].c_str())
                .c_str(),
            error);
        SetLastError(error);
        return FALSE;
    }
    std::string folder;
    if (currentDirectory != nullptr && currentDirectory[0] != L'\0') {
        folder = KesWin32::WideToUtf8(currentDirectory);
        if (!IsFolder(folder)) {
            Loglane::ErrorLog("CreateProcessW: %s is no folder", folder.c_str());
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }

    std::vector<std::string> argStrings;
    for (const std::wstring& arg : args) {
        argStrings.push_back(KesWin32::WideToUtf8(arg));
    }
    std::vector<char*> argv;
    for (std::string& arg : argStrings) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings =
        BuildEnvironment(environment, (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0, startupInfo);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (!inheritHandles) {
        // Windows hands no handles to the child unless asked to.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // A signal this program ignores (a broken pipe) is not the child's business.
    for (int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
        sigaddset(&signals, number);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!StartWatcherLocked(registry)) {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pid_t pid = 0;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        Loglane::ErrorLog("CreateProcessW: cannot start %s (errno %d)", program.c_str(), error);
        SetLastError(SpawnError(error));
        return FALSE;
    }
    auto instance = std::make_shared<SInstance>();
    instance->pid = pid;
    instance->ownChild = true;
    instance->pidfd = PidfdOpen(pid);
    if (instance->pidfd < 0) {
        // Without a pidfd the child cannot be watched: do not leave it running.
        Loglane::ErrorLog("CreateProcessW: cannot watch %s (errno %d)", program.c_str(), errno);
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    fcntl(instance->pidfd, F_SETFD, FD_CLOEXEC);
    registry.ownChildren.insert(pid);
    registry.byPid[pid] = instance;
    registry.watched.push_back(instance);
    processInformation->hProcess = AddProcessHandleLocked(registry, instance, PROCESS_ALL_ACCESS);
    auto thread = std::make_shared<CKernelObject>(CKernelObject::Kind::Thread);
    thread->threadId = static_cast<DWORD>(pid);  // the main thread's id is the process id
    thread->started = true;
    {
        std::lock_guard<std::mutex> handles(Handles().Lock());
        instance->objects.push_back(thread);
        processInformation->hThread = Handles().AddLocked(thread);
    }
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    WakeWatcher(registry);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void GetStartupInfoW(LPSTARTUPINFOW startupInfo) {
    if (startupInfo == nullptr) {
        return;
    }
    memset(startupInfo, 0, sizeof(STARTUPINFOW));
    startupInfo->cb = sizeof(STARTUPINFOW);
    const char* show = getenv(kShowVariable);
    if (show != nullptr && show[0] != '\0') {
        startupInfo->dwFlags = STARTF_USESHOWWINDOW;
        startupInfo->wShowWindow = static_cast<WORD>(strtoul(show, nullptr, 10));
    }
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
    pid_t pid = static_cast<pid_t>(processId);
    if (processId == 0 || pid < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((desiredAccess & PROCESS_TERMINATE) != 0 && IsProcessOfOtherUser(pid)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!StartWatcherLocked(registry)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto known = registry.byPid.find(pid);
    if (known != registry.byPid.end()) {
        auto instance = known->second.lock();
        bool running = false;
        if (instance) {
            std::lock_guard<std::mutex> handles(Handles().Lock());
            running = !instance->ended;
        }
        if (running) {
            return AddProcessHandleLocked(registry, instance, desiredAccess);
        }
        registry.byPid.erase(known);
    }
    int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
        SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    auto instance = std::make_shared<SInstance>();
    instance->pid = pid;
    instance->pidfd = pidfd;
    registry.byPid[pid] = instance;
    registry.watched.push_back(instance);
    HANDLE handle = AddProcessHandleLocked(registry, instance, desiredAccess);
    WakeWatcher(registry);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process == kCurrentProcess) {
        _exit(static_cast<int>(exitCode));
    }
    auto object = ProcessOf(process, PROCESS_TERMINATE);
    if (!object) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Handles().Lock());
    SInstance& instance = *object->instance;
    if (instance.ended || instance.pidfd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (PidfdSendSignal(instance.pidfd, SIGKILL) != 0) {
        if (errno == ESRCH) {
            return TRUE;  // ended on its own a moment ago
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!instance.terminateAsked) {
        instance.terminateAsked = true;
        instance.terminateCode = exitCode;
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == kCurrentProcess) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = ProcessOf(process, 0);
    if (!object) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Handles().Lock());
    *exitCode = object->instance->ended ? object->instance->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetProcessId(HANDLE process) {
    if (process == kCurrentProcess) {
        return GetCurrentProcessId();
    }
    auto object = ProcessOf(process, 0);
    return object ? static_cast<DWORD>(object->instance->pid) : 0;
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    if ((flags & TH32CS_SNAPPROCESS) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    DIR* folder = opendir("/proc");
    if (folder == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<CSnapshotObject>();
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        unsigned long value = strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || value == 0) {
            continue;
        }
        pid_t pid = static_cast<pid_t>(value);
        char state = '?';
        DWORD parent = 0;
        DWORD threads = 0;
        if (!ReadStat(pid, state, parent, threads) || state == 'Z' || state == 'X') {
            continue;
        }
        std::string image = ImagePathOf(pid, true);
        if (image.empty()) {
            continue;  // a kernel thread, or gone meanwhile
        }
        snapshot->entries.push_back(
            SSnapshotEntry{static_cast<DWORD>(pid), parent, threads,
                           KesWin32::ProgramNameOfImage(KesWin32::Utf8ToWide(image))});
    }
    closedir(folder);
    std::sort(snapshot->entries.begin(), snapshot->entries.end(),
              [](const SSnapshotEntry& a, const SSnapshotEntry& b) { return a.pid < b.pid; });
    {
        std::lock_guard<std::mutex> guard(g_snapshotLock);
        for (auto it = g_snapshots.begin(); it != g_snapshots.end();) {
            it = it->second.expired() ? g_snapshots.erase(it) : std::next(it);
        }
        g_snapshots[snapshot.get()] = snapshot;
    }
    SetLastError(ERROR_SUCCESS);
    return Handles().Add(snapshot);
}

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) {
    return FillEntry(snapshot, entry, true);
}

BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) {
    return FillEntry(snapshot, entry, false);
}

namespace {

// The image path of a process handle opened for query; "" with the error set.
std::wstring ImageOfHandle(HANDLE process) {
    pid_t pid = 0;
    if (process == kCurrentProcess) {
        pid = getpid();
    } else {
        auto object = ProcessOf(process, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION);
        if (!object) {
            return std::wstring();
        }
        std::lock_guard<std::mutex> guard(Handles().Lock());
        if (object->instance->ended) {
            SetLastError(ERROR_PARTIAL_COPY);
            return std::wstring();
        }
        pid = object->instance->pid;
    }
    std::string path = ImagePathOf(pid, false);
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::wstring();
    }
    return KesWin32::Utf8ToWide(path);
}

}  // namespace

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, LPDWORD cbNeeded) {
    if (cbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ImageOfHandle(process).empty()) {
        return FALSE;
    }
    *cbNeeded = sizeof(HMODULE);
    if (modules != nullptr && cb >= sizeof(HMODULE)) {
        modules[0] = kMainModule;
    }
    return TRUE;
}

DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size) {
    if (fileName == nullptr || size == 0 || (module != nullptr && module != kMainModule)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring path = ImageOfHandle(process);
    if (path.empty()) {
        return 0;
    }
    return static_cast<DWORD>(KesWin32::CopyToBuffer(path, fileName, size));
}

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD, LPWSTR exeName, PDWORD size) {
    if (exeName == nullptr || size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring path = ImageOfHandle(process);
    if (path.empty()) {
        return FALSE;
    }
    if (path.size() + 1 > *size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *size = static_cast<DWORD>(KesWin32::CopyToBuffer(path, exeName, *size));
    return TRUE;
}

namespace KesWin32 {

bool IsStartedByThisProcess(DWORD processId) {
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.ownChildren.count(static_cast<pid_t>(processId)) != 0;
}

std::vector<DWORD> GetStartedProcessIds() {
    SRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return std::vector<DWORD>(registry.ownChildren.begin(), registry.ownChildren.end());
}

std::wstring ProgramNameOfImage(const std::wstring& imagePath) {
    size_t cut = imagePath.find_last_of(L"/\\");
    std::wstring file = cut == std::wstring::npos ? imagePath : imagePath.substr(cut + 1);
    if (file.empty()) {
        return file;
    }
    std::wstring name = UnmapFileName(file);
    if (name.size() < 4 || !EqualNoCase(name.substr(name.size() - 4), L".exe")) {
        name += L".exe";
    }
    return name;
}

}  // namespace KesWin32
