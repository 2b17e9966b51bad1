#include "ProcessHelper.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "KesWideText.h"
#include "Process.h"

namespace {

// How long ending processes by name waits, in all, for them to be gone.
const DWORD kEndWaitMs = 5000;

}  // namespace

bool ListUserProcesses(std::vector<UserProcess>& processes) {
    DWORD ownSession = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &ownSession)) {
        return false;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        DWORD session = 0;
        if (!ProcessIdToSessionId(entry.th32ProcessID, &session) || session != ownSession) {
            continue;  // another user's, or gone meanwhile
        }
        processes.push_back(UserProcess{entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    }
    CloseHandle(snapshot);
    return true;
}

bool IsInStartedTree(DWORD id, const std::map<DWORD, DWORD>& parents, const std::set<DWORD>& started) {
    for (int depth = 0; depth < 64 && id != 0; ++depth) {
        if (started.count(id) != 0) {
            return true;
        }
        auto it = parents.find(id);
        if (it == parents.end() || it->second == id) {
            return false;
        }
        id = it->second;
    }
    return false;
}

int CountProcessesByName(const std::wstring& name) {
    std::vector<UserProcess> processes;
    ListUserProcesses(processes);
    int count = 0;
    for (const UserProcess& process : processes) {
        if (process.id != 0 && KesWin32::EqualNoCase(process.name, name)) {
            ++count;
        }
    }
    return count;
}

bool CheckProcessByName(const std::wstring& name, bool endThem, EProcessEndScope scope) {
    std::vector<UserProcess> processes;
    if (!ListUserProcesses(processes)) {
        return false;
    }
    std::map<DWORD, DWORD> parents;
    for (const UserProcess& process : processes) {
        parents[process.id] = process.parent;
    }
    std::vector<DWORD> startedIds = KesWin32::GetStartedProcessIds();
    std::set<DWORD> started(startedIds.begin(), startedIds.end());
    const DWORD self = GetCurrentProcessId();
    bool found = false;
    std::vector<HANDLE> ending;
    for (const UserProcess& process : processes) {
        if (process.id == 0 || process.id == self || !KesWin32::EqualNoCase(process.name, name)) {
            continue;
        }
        found = true;
        if (!endThem) {
            continue;
        }
        if (scope == EProcessEndScope::StartedByThisClient &&
            !IsInStartedTree(process.id, parents, started)) {
            continue;
        }
        HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.id);
        if (handle == nullptr) {
            continue;
        }
        if (TerminateProcess(handle, 0)) {
            ending.push_back(handle);
        } else {
            CloseHandle(handle);
        }
    }
    // Ending a process only starts its end: until it is gone, it is still
    // listed and counted, and its windows are still found. Callers count,
    // restart or look for the tool's window right after, so they get them
    // gone. The bound only guards against a process the system cannot end.
    const DWORD deadline = GetTickCount() + kEndWaitMs;
    for (HANDLE handle : ending) {
        DWORD now = GetTickCount();
        DWORD left = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
        WaitForSingleObject(handle, left);
        CloseHandle(handle);
    }
    return found;
}

DWORD GetProcessIdByName(const std::wstring& name) {
    if (name.empty()) {
        return 0;
    }
    std::vector<UserProcess> processes;
    ListUserProcesses(processes);
    for (const UserProcess& process : processes) {
        if (KesWin32::EqualNoCase(process.name, name)) {
            return process.id;
        }
    }
    return 0;
}

std::wstring GetProcessNameById(DWORD processId) {
    if (processId == 0) {
        return std::wstring();
    }
    std::vector<UserProcess> processes;
    ListUserProcesses(processes);
    for (const UserProcess& process : processes) {
        if (process.id == processId) {
            return process.name;
        }
    }
    return std::wstring();
}
