// The main client's control of the client programs' processes: starting a
// program, finding and ending the live and homework clients, the stop switch.
// Program names are Windows names, compared without regard to case.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ProcessHelper.h"

using ClientProcessEntry = UserProcess;

// One snapshot of this user's running processes (the one listing both
// clients share); false when none can be taken.
inline bool SnapshotProcesses(std::vector<ClientProcessEntry>& processes) {
    return ListUserProcesses(processes);
}

// Whether a live or homework client ("KestrinLive.exe", "TarvoLive.exe") that
// this main client started runs; with `kill` those are ended (exit code 0).
// A same-named program that this client did not start is neither counted nor
// ended.
bool FindClientProcess(bool kill);

// Ends the process with that id (exit code 0) when it can be opened.
void KillProcessById(DWORD processId);

// One argument of this process's command line is exactly "--stop".
bool HasStopSwitch();

// With the stop switch: ends every other "Kestrin.exe" and every
// "KestrinLive.exe", "TarvoLive.exe" and "obs32.exe" of this user, by name
// (the switch exists to end the client's own programs), and returns true.
// False without the switch or when no process list can be had.
bool StopAllClients();

// Starts a command line (its first word names the program). False for an
// empty line. `processInfo` may be null; `closeHandles` closes the handles
// after the start; `directory` may be null.
bool StartProcess(const wchar_t* commandLine, PROCESS_INFORMATION* processInfo, bool show, bool closeHandles,
                  const wchar_t* directory);
