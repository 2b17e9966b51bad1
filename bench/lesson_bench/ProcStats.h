// What /proc tells about a process: its resident memory, the CPU time it
// used, its name and its descendants (the browser engine's processes and
// our render sub-processes are children of each client).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lessonbench {

struct ProcSample {
    pid_t pid = 0;
    bool alive = false;
    std::string name;     // /proc/<pid>/comm
    uint64_t rssKiB = 0;  // VmRSS
    // Pss: its resident pages with each shared page split among the
    // processes that map it, so that a sum over processes counts the
    // libraries that the client and the engine both map once.
    uint64_t pssKiB = 0;
    uint64_t cpuTicks = 0;  // utime + stime, in clock ticks
};

ProcSample SampleProcess(pid_t pid);
// Every process below `root` (children, their children, ...), at this moment.
std::vector<pid_t> Descendants(pid_t root);
bool IsAlive(pid_t pid);
// Clock ticks per second, for turning ticks into CPU seconds.
double TicksPerSecond();
// A short kind of a helper process by its name: "web", "network",
// "renderer" (the client itself started as a render sub-process) or its name.
std::string HelperKind(const std::string& name);

}  // namespace lessonbench
