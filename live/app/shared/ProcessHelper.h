// Stateless helpers over the running processes, shared by both clients: the
// plug-in helpers find, count and end the processes of embedded tools, the
// recorder control finds the recorder, the main client ends its sibling
// programs. Names are Windows program names ("obs32.exe") compared without
// regard to case on the whole name. Nothing here logs; any thread may call
// them.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// One running process of this user, as a snapshot lists it.
struct UserProcess {
    DWORD id = 0;
    DWORD parent = 0;
    std::wstring name;
};

// One snapshot of this user's running processes (those of this process's
// session: another user's programs on a shared computer are neither found
// nor ended by either client); false when none can be taken. Every look-up
// of processes here and in the main client lists them through this.
bool ListUserProcesses(std::vector<UserProcess>& processes);

// Which processes CheckProcessByName may end.
enum class EProcessEndScope {
    // Only processes that this client started itself (and what they
    // started in turn): a same-named program of the user is left alone.
    StartedByThisClient,
    // Every process of this user with that name. Only for the main client's
    // explicit stop switch, which exists to end the client's own programs.
    AnyOfThisUser,
};

// True when `id` is one of `started` or was started by one of them (a tool's
// launcher that starts the tool), following `parents` (process -> parent).
bool IsInStartedTree(DWORD id, const std::map<DWORD, DWORD>& parents, const std::set<DWORD>& started);

// The number of processes with that name (this one included).
int CountProcessesByName(const std::wstring& name);

// True when a process with that name other than this one exists. With
// `endThem`, those that `scope` allows are ended (exit code 0), and are
// gone when it returns (it waits a few seconds at most).
bool CheckProcessByName(const std::wstring& name, bool endThem = false,
                        EProcessEndScope scope = EProcessEndScope::StartedByThisClient);

// The id of the first process with that name (this one included); 0 when
// none or for an empty name.
DWORD GetProcessIdByName(const std::wstring& name);

// The program name of the process with that id; empty when none.
std::wstring GetProcessNameById(DWORD processId);
