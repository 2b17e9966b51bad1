#include "PluginProcesses.h"

#include "KesWideText.h"
#include "Process.h"

#include <map>
#include <set>
#include <vector>

namespace PluginProcesses {

namespace {

struct ProcessEntry {
    DWORD id;
    DWORD parent;
    std::wstring name;
};

std::vector<ProcessEntry> Snapshot() {
    std::vector<ProcessEntry> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return processes;
    }
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        processes.push_back(ProcessEntry{entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    }
    CloseHandle(snapshot);
    return processes;
}

bool NameMatches(const std::wstring& name, const std::wstring& wanted, ENameMatch match) {
    return match == ENameMatch::ExactCase ? name == wanted : KesWin32::EqualNoCase(name, wanted);
}

// Our processes of the snapshot: started by this client, or below one that was.
class COurProcesses {
public:
    COurProcesses() : m_processes(Snapshot()) {
        for (const ProcessEntry& process : m_processes) {
            m_parents[process.id] = process.parent;
        }
        std::vector<DWORD> started = KesWin32::GetStartedProcessIds();
        m_started.insert(started.begin(), started.end());
    }

    bool IsOurs(DWORD id) const {
        for (int depth = 0; depth < 64 && id != 0; ++depth) {
            if (m_started.count(id) != 0) {
                return true;
            }
            auto it = m_parents.find(id);
            if (it == m_parents.end() || it->second == id) {
                return false;
            }
            id = it->second;
        }
        return false;
    }

    const std::vector<ProcessEntry>& Processes() const { return m_processes; }

private:
    std::vector<ProcessEntry> m_processes;
    std::map<DWORD, DWORD> m_parents;
    std::set<DWORD> m_started;
};

}  // namespace

int CountOurs(const std::wstring& exeName, ENameMatch match) {
    if (exeName.empty() || KesWin32::GetStartedProcessIds().empty()) {
        return 0;
    }
    COurProcesses ours;
    int count = 0;
    for (const ProcessEntry& process : ours.Processes()) {
        if (NameMatches(process.name, exeName, match) && ours.IsOurs(process.id)) {
            ++count;
        }
    }
    return count;
}

bool IsOurs(DWORD processId, const std::wstring& exeName, ENameMatch match) {
    if (processId == 0 || exeName.empty() || KesWin32::GetStartedProcessIds().empty()) {
        return false;
    }
    COurProcesses ours;
    for (const ProcessEntry& process : ours.Processes()) {
        if (process.id == processId) {
            return NameMatches(process.name, exeName, match) && ours.IsOurs(process.id);
        }
    }
    return false;
}

}  // namespace PluginProcesses
