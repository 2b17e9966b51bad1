// The process's environment variables, changed and read under one lock.
//
// setenv may move the C library's variable list while another thread walks
// it (a child's start copies every variable): the walk then reads freed
// memory. The variables this layer and the browser stand-in set while other
// threads may run (the display's, the bus folder's, the engine's) go through
// SetProcessVariable, and a child's start reads and copies them under the
// same lock.
#pragma once

#include <string>
#include <vector>

namespace KesWin32 {

// setenv(name, value, overwrite) under the lock. False when it fails.
bool SetProcessVariable(const char* name, const char* value, bool overwrite = true);

// "NAME=value" of every variable, in the list's order.
std::vector<std::string> CopyProcessVariables();

// The variable's value; `fallback` when it is not set.
std::string ProcessVariable(const char* name, const std::string& fallback = std::string());

}  // namespace KesWin32
