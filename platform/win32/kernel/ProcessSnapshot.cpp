// Process snapshots, modules and image names of our Win32 subset.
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
#include <cstdio>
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

// Lists the running processes from /proc as a fixed snapshot and answers which program file a
// process handle runs. CreateToolhelp32Snapshot collects all rows at once and registers the object
// in g_snapshots; the First and Next calls then only move a cursor through those rows. The image
// functions go through ImageOfHandle, which turns a handle into a pid and reads its /proc link.
// g_snapshotLock guards the snapshot map and the cursors.
extern char** environ;

using KesWin32::CHandleTable;
using KesWin32::CKernelObject;
#include "ProcessCore.h"

using namespace KesWin32::ProcessCore;

namespace {

struct SnapshotEntry {
    DWORD pid;
    DWORD parent;
    DWORD threads;
    std::wstring name;
};

// The cursor belongs to the object, so callers that share a handle also share the position in the
// list.
class CSnapshotObject : public CKernelObject {
public:
    CSnapshotObject() : CKernelObject(Kind::Snapshot) {}
    std::vector<SnapshotEntry> entries;
    size_t next = 0;
};

std::mutex g_snapshotLock;
// Weak entries keep no snapshot alive after its handle is closed; they only tell which kernel
// objects are snapshots.
std::map<const CKernelObject*, std::weak_ptr<CSnapshotObject>> g_snapshots;

std::shared_ptr<CSnapshotObject> SnapshotOf(HANDLE handle) {
    auto object = Handles().Get(handle);
    if (object) {
        std::lock_guard<std::mutex> guard(g_snapshotLock);
        auto it = g_snapshots.find(object.get());
        if (it != g_snapshots.end()) {
            auto snapshot = it->second.lock();
            // A stale entry can carry the address of a newer object of another kind. Its weak
            // pointer then yields null, which differs from the object, and the handle is refused.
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
    // Taken only after SnapshotOf has returned, because that function locks the same mutex.
    std::lock_guard<std::mutex> guard(g_snapshotLock);
    if (first) {
        snapshot->next = 0;
    }
    // With three rows, the calls return rows 0, 1 and 2, and the fourth fails with the cursor left
    // at 3. A new First call starts over.
    if (snapshot->next >= snapshot->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const SnapshotEntry& source = snapshot->entries[snapshot->next++];
    // The caller's size is saved across the memset, so the same structure can be passed to the
    // next call.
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

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    // Other flags may be set alongside the process flag but add nothing to the result; the process
    // id argument is ignored.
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
        // Only names that are numbers throughout are processes: "1234" passes, while "self" and
        // "12a" are skipped.
        if (end == entry->d_name || *end != '\0' || value == 0) {
            continue;
        }
        pid_t pid = static_cast<pid_t>(value);
        char state = '?';
        DWORD parent = 0;
        DWORD threads = 0;
        // A process can vanish between the folder read and this one, which makes ReadStat fail.
        // Zombies still have a folder in /proc but no longer run, so they are left out.
        if (!ReadStat(pid, state, parent, threads) || state == 'Z' || state == 'X') {
            continue;
        }
        // The command line is allowed as a fallback here, so processes whose exe link may not be
        // read still get a name.
        std::string image = ImagePathOf(pid, true);
        if (image.empty()) {
            continue;  // a kernel thread, or gone meanwhile
        }
        snapshot->entries.push_back(SnapshotEntry{static_cast<DWORD>(pid), parent, threads,
                                                  KesWin32::ProgramNameOfImage(KesWin32::Utf8ToWide(image))});
    }
    closedir(folder);
    std::sort(snapshot->entries.begin(), snapshot->entries.end(),
              [](const SnapshotEntry& a, const SnapshotEntry& b) { return a.pid < b.pid; });
    {
        std::lock_guard<std::mutex> guard(g_snapshotLock);
        // Entries of closed snapshots are dropped here, each time a new one is made; otherwise the
        // map would grow with every snapshot.
        for (auto it = g_snapshots.begin(); it != g_snapshots.end();) {
            it = it->second.expired() ? g_snapshots.erase(it) : std::next(it);
        }
        // Registered before the handle exists, so SnapshotOf can find the object as soon as the
        // caller has the handle.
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

// The session id is the process's real user id: a line "Uid: 1000 1001 1001 1001" gives 1000. When
// the status file cannot be read the text is empty, the loop does not run and the call fails with
// ERROR_INVALID_PARAMETER.
BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId) {
    if (sessionId == nullptr || processId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // "Uid:" then the real, effective, saved and file-system ids.
    std::istringstream status(ReadFileText("/proc/" + std::to_string(processId) + "/status"));
    for (std::string line; std::getline(status, line);) {
        unsigned long uid = 0;
        if (line.compare(0, 4, "Uid:") == 0 && std::sscanf(line.c_str() + 4, "%lu", &uid) == 1) {
            *sessionId = static_cast<DWORD>(uid);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

namespace {

// The image path of a process handle opened for query; "" with the error set.
std::wstring ImageOfHandle(HANDLE process) {
    pid_t pid = 0;
    if (process == kCurrentProcess) {
        pid = getpid();
    } else {
        // Either of the two query rights is enough, since ProcessOf asks for at least one of the
        // given bits.
        auto object = ProcessOf(process, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION);
        if (!object) {
            return std::wstring();
        }
        std::lock_guard<std::mutex> guard(Handles().Lock());
        // After the end the pid may belong to another process, whose image would be returned by
        // mistake.
        if (object->instance->ended) {
            SetLastError(ERROR_PARTIAL_COPY);
            return std::wstring();
        }
        pid = object->instance->pid;
    }
    // No fallback to the command line here: its first word is whatever the starter passed and need
    // not be a file path.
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
    // The path is read only to check the handle, its rights and that the process still has an
    // image; the error is already set.
    if (ImageOfHandle(process).empty()) {
        return FALSE;
    }
    *cbNeeded = sizeof(HMODULE);
    // A null or too small array is no error: the caller learns the needed size from cbNeeded and
    // can call again.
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
    // The size counts the terminating zero: a path of 20 characters needs 21. On failure the
    // caller's size stays unchanged.
    if (path.size() + 1 > *size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *size = static_cast<DWORD>(KesWin32::CopyToBuffer(path, exeName, *size));
    return TRUE;
}
