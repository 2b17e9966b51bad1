// What the tests see of the engine's processes: this program's descendants
// (engine processes and the render sub-processes under them), and which of
// them still run.
#pragma once

#include <string>
#include <vector>

namespace KesCefTesting {

struct ProcessInfo {
    int pid;
    std::string commandLine;
};

// Running (not zombie) descendants of this process.
std::vector<ProcessInfo> Descendants();
// Those of the processes that still run, and the children of this process
// that run; one that is ending is given a bounded moment (10 s in all).
std::vector<ProcessInfo> StillRunning(const std::vector<ProcessInfo>& processes);
// How many of the processes are render sub-processes.
size_t CountRenderers(const std::vector<ProcessInfo>& processes);

}  // namespace KesCefTesting
