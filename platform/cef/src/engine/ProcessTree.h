// The engine's processes, found through /proc: the descendants of this
// process that are engine processes or render sub-processes.
#pragma once

#include <sys/types.h>

#include <vector>

namespace KesCef {

std::vector<pid_t> EngineDescendants();
// Alive and not a zombie.
bool IsRunning(pid_t pid);

}  // namespace KesCef
