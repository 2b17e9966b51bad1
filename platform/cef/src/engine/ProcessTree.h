// The engine's processes, found through /proc: the descendants of this
// process that are engine processes or render sub-processes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace KesCef {

// The whole of a /proc file, "" when it cannot be read: the process may end
// between the open and the read, which a stream would throw for.
std::string ReadProcFile(const std::string& path);

std::vector<pid_t> EngineDescendants();
// Alive and not a zombie.
bool IsRunning(pid_t pid);

}  // namespace KesCef
