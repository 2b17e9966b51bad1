// Processes of our Win32 subset over pidfds and /proc: opening, ending,
// exit codes, and which processes this one started.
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

// Implements the Win32 calls that open, end and query a process by handle, plus lookups of the
// children this process started. A handle leads through ProcessOf to a shared ProcessInstance,
// whose end is recorded by the watcher thread and not by the calls here. The registry's lock
// guards the lists of processes and the handle table's lock guards an instance's state; where both
// are held, the registry's is taken first.
extern char** environ;

using KesWin32::CHandleTable;
using KesWin32::CKernelObject;
#include "ProcessCore.h"

using namespace KesWin32::ProcessCore;

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
    pid_t pid = static_cast<pid_t>(processId);
    // Ids above the signed range turn negative in the cast, for example 0xFFFFFFFF becomes -1, and
    // are refused like 0.
    if (processId == 0 || pid < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((desiredAccess & PROCESS_TERMINATE) != 0 && IsProcessOfOtherUser(pid)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ProcessRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The watcher has to run before an instance is listed, since it is what marks the process
    // ended and signals its handles.
    if (!StartWatcherLocked(registry)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto known = registry.byPid.find(pid);
    if (known != registry.byPid.end()) {
        auto instance = known->second.lock();
        bool running = false;
        if (instance) {
            // This lock must be released again before AddProcessHandleLocked, which takes the same
            // non-recursive mutex.
            std::lock_guard<std::mutex> handles(Handles().Lock());
            running = !instance->ended;
        }
        if (running) {
            return AddProcessHandleLocked(registry, instance, desiredAccess);
        }
        // An ended or dropped instance may share its number with a newer process, so the entry
        // goes and the id is opened afresh.
        registry.byPid.erase(known);
    }
    int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
        SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    auto instance = std::make_shared<ProcessInstance>();
    instance->pid = pid;
    instance->pidfd = pidfd;
    registry.byPid[pid] = instance;
    registry.watched.push_back(instance);
    HANDLE handle = AddProcessHandleLocked(registry, instance, desiredAccess);
    // The watcher may be sleeping in poll on a list without this pidfd; waking it makes it rebuild
    // the list.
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
    // EndInstanceLocked closes the pidfd under this lock, so the descriptor cannot be closed and
    // its number reused between the check and the signal.
    std::lock_guard<std::mutex> guard(Handles().Lock());
    ProcessInstance& instance = *object->instance;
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
    // The first caller's code is kept and later reported instead of the SIGKILL status. TRUE means
    // only that the signal was sent; the process counts as ended once the watcher has seen it.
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

namespace KesWin32 {

// EndInstanceLocked removes a child from the set when it ends, so this is true only for children
// not yet recorded as ended.
bool IsStartedByThisProcess(DWORD processId) {
    ProcessRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.ownChildren.count(static_cast<pid_t>(processId)) != 0;
}

std::vector<DWORD> GetStartedProcessIds() {
    ProcessRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The ids come out in ascending order, as the set keeps them, and are a copy that may be
    // outdated once the lock is released.
    return std::vector<DWORD>(registry.ownChildren.begin(), registry.ownChildren.end());
}

std::wstring ProgramNameOfImage(const std::wstring& imagePath) {
    // Both separators count: "/usr/bin/tool" gives "tool", and then "tool.exe" if UnmapFileName
    // leaves it as it is. A path ending in a separator gives an empty name.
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
