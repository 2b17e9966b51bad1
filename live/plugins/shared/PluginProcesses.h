// The processes of the tools that this client started: the ones it started
// itself and whatever those started in turn (a tool's launcher, WPS's
// background centre). A user's own program of the same name is never taken
// for the tool: the helpers find, count, hide and embed only these.
#pragma once

#include <windows.h>

#include <string>

namespace PluginProcesses {

enum class ENameMatch { NoCase, ExactCase };

// How many of our processes have that program name.
int CountOurs(const std::wstring& exeName, ENameMatch match = ENameMatch::NoCase);

// Whether the process with that id is one of ours with that program name.
bool IsOurs(DWORD processId, const std::wstring& exeName, ENameMatch match = ENameMatch::NoCase);

}  // namespace PluginProcesses
