#include "ClientProcess.h"

#include <cstring>
#include <map>
#include <set>

#include "KesWideText.h"
#include "ProcessHelper.h"

bool FindClientProcess(bool kill) {
    std::vector<ClientProcessEntry> processes;
    if (!SnapshotProcesses(processes)) {
        return false;
    }
    std::map<DWORD, DWORD> parents;
    for (const auto& process : processes) {
        parents[process.id] = process.parent;
    }
    std::vector<DWORD> startedIds = KesWin32::GetStartedProcessIds();
    std::set<DWORD> started(startedIds.begin(), startedIds.end());
    bool found = false;
    for (const auto& process : processes) {
        if (process.id == 0 || !(KesWin32::EqualNoCase(process.name, L"KestrinLive.exe") ||
                                 KesWin32::EqualNoCase(process.name, L"TarvoLive.exe"))) {
            continue;
        }
        if (!IsInStartedTree(process.id, parents, started)) {
            continue;
        }
        found = true;
        if (kill) {
            HANDLE handle = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process.id);
            if (handle != nullptr) {
                TerminateProcess(handle, 0);
                CloseHandle(handle);
            }
        }
    }
    return found;
}

void KillProcessById(DWORD processId) {
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (handle != nullptr) {
        TerminateProcess(handle, 0);
        CloseHandle(handle);
    }
}

bool HasStopSwitch() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return false;
    }
    bool found = false;
    for (int i = 1; count >= 2 && i < count; ++i) {
        if (std::wcscmp(arguments[i], L"--stop") == 0) {
            found = true;
        }
    }
    LocalFree(arguments);
    return found;
}

bool StopAllClients() {
    if (!HasStopSwitch()) {
        return false;
    }
    std::vector<ClientProcessEntry> processes;
    if (!SnapshotProcesses(processes) || processes.empty()) {
        return false;
    }
    const DWORD self = GetCurrentProcessId();
    for (const auto& process : processes) {
        if (process.id == 0) {
            continue;
        }
        bool mainClient = KesWin32::EqualNoCase(process.name, L"Kestrin.exe") && process.id != self;
        bool client = KesWin32::EqualNoCase(process.name, L"KestrinLive.exe") ||
                      KesWin32::EqualNoCase(process.name, L"TarvoLive.exe") ||
                      KesWin32::EqualNoCase(process.name, L"obs32.exe");
        if (mainClient || client) {
            KillProcessById(process.id);
        }
    }
    return true;
}

bool StartProcess(const wchar_t* commandLine, PROCESS_INFORMATION* processInfo, bool show, bool closeHandles,
                  const wchar_t* directory) {
    if (commandLine == nullptr || *commandLine == L'\0') {
        return false;
    }
    // CreateProcessW may write into the line: it gets a copy of its own.
    std::wstring writable(commandLine);
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    if (!show) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION local;
    std::memset(&local, 0, sizeof(local));
    PROCESS_INFORMATION* info = processInfo != nullptr ? processInfo : &local;
    BOOL started =
        CreateProcessW(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, info);
    if (started && (closeHandles || processInfo == nullptr)) {
        CloseHandle(info->hProcess);
        CloseHandle(info->hThread);
        info->hProcess = nullptr;
        info->hThread = nullptr;
    }
    return started != FALSE;
}
