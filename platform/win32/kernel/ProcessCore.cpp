// Processes that this process watches, their handle objects, and /proc.
#include "ProcessCore.h"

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

namespace KesWin32 {
namespace ProcessCore {

CHandleTable& Handles() {
    return CHandleTable::Instance();
}

int PidfdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// A pidfd is opened by a raw system call, which the C library's wrappers (and
// the tools that watch them, such as ThreadSanitizer's descriptor tracking)
// never see; it is closed the same way, so that such a tool does not take its
// close for one of a descriptor that an earlier owner of the number used.
void ClosePidfd(int pidfd) {
    if (pidfd >= 0) {
        syscall(SYS_close, pidfd);
    }
}

int PidfdSendSignal(int pidfd, int signalNumber) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0));
}

ProcessRegistry& Registry() {
    // Never destroyed: the watcher thread runs until the process ends.
    static ProcessRegistry* registry = new ProcessRegistry();
    return *registry;
}

void WakeWatcher(ProcessRegistry& registry) {
    uint64_t one = 1;
    if (registry.wakeFd >= 0) {
        ssize_t written = write(registry.wakeFd, &one, sizeof(one));
        (void)written;
    }
}

// The process has ended: reap it when it is our child, record its exit code
// and signal its handles. g_lock held.
void EndInstanceLocked(ProcessRegistry& registry, const std::shared_ptr<ProcessInstance>& instance) {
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
    ClosePidfd(instance->pidfd);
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
    Handles().SignalledLocked();
}

void WatchProcesses() {
    ProcessRegistry& registry = Registry();
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<ProcessInstance>> polled;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(registry.lock);
            // Processes of others whose handles are all closed need no watch.
            {
                std::lock_guard<std::mutex> handles(Handles().Lock());
                auto unused = [](const std::shared_ptr<ProcessInstance>& instance) {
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
                        ClosePidfd((*it)->pidfd);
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
bool StartWatcherLocked(ProcessRegistry& registry) {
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
HANDLE AddProcessHandleLocked(ProcessRegistry& registry, const std::shared_ptr<ProcessInstance>& instance,
                              DWORD access) {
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
        ProcessRegistry& registry = Registry();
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
    // Plain reads: a process snapshot reads two of these per process.
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return text;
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
    std::vector<std::string> values;
    size_t at = close + 1;
    while (values.size() < 18) {
        at = stat.find_first_not_of(" \n", at);
        if (at == std::string::npos) {
            break;
        }
        size_t end = stat.find_first_of(" \n", at);
        values.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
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

}  // namespace ProcessCore
}  // namespace KesWin32
