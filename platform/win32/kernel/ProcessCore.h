// The core of the process functions: the processes this process watches,
// their handle objects and what /proc tells of any process. Shared by the
// process, start and snapshot functions of the subset.
#pragma once

#include <windows.h>

#include "CHandleTable.h"
#include "CKernelObject.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace KesWin32 {
namespace ProcessCore {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
// The one module a process lists: its program, at the classic image base.
const HMODULE kMainModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
// Carries the starter's show flag to the child (GetStartupInfoW).
const char kShowVariable[] = "KES_SHOW_WINDOW";

// One running process that this process watches. Fields below `pid` and
// `pidfd` are guarded by the handle table's lock, as the objects' states are.
struct ProcessInstance {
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
    CProcessObject(const std::shared_ptr<ProcessInstance>& instance, DWORD access)
        : CKernelObject(Kind::Process), instance(instance), access(access) {}

    const std::shared_ptr<ProcessInstance> instance;
    const DWORD access;
};

// Process-wide state: watched processes, our own children and the handle
// objects that are processes. Lock order: g_lock, then the handle table's.
struct ProcessRegistry {
    std::mutex lock;
    std::vector<std::shared_ptr<ProcessInstance>> watched;
    std::map<pid_t, std::weak_ptr<ProcessInstance>> byPid;
    std::set<pid_t> ownChildren;
    std::map<const CKernelObject*, std::weak_ptr<CProcessObject>> processObjects;
    int wakeFd = -1;
    bool watcherStarted = false;
};

CHandleTable& Handles();
int PidfdOpen(pid_t pid);
int PidfdSendSignal(int pidfd, int signalNumber);
void ClosePidfd(int pidfd);
ProcessRegistry& Registry();
void WakeWatcher(ProcessRegistry& registry);
void EndInstanceLocked(ProcessRegistry& registry, const std::shared_ptr<ProcessInstance>& instance);
void WatchProcesses();
bool StartWatcherLocked(ProcessRegistry& registry);
HANDLE AddProcessHandleLocked(ProcessRegistry& registry, const std::shared_ptr<ProcessInstance>& instance,
                              DWORD access);
std::shared_ptr<CProcessObject> ProcessOf(HANDLE handle, DWORD neededAccess);
std::string ReadFileText(const std::string& path);
std::string ImagePathOf(pid_t pid, bool allowCommandLine);
bool ReadStat(pid_t pid, char& state, DWORD& parent, DWORD& threads);
bool IsProcessOfOtherUser(pid_t pid);

}  // namespace ProcessCore
}  // namespace KesWin32
