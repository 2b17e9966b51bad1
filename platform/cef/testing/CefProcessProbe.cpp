/*
 * Takes snapshots of /proc and works out from them which processes descend from this program and
 * which of an earlier list still run. A snapshot maps each pid to its parent, state and command
 * line, and is read anew for every question. The list that Descendants() returns fits
 * StillRunning(), which matches it against a fresh snapshot and then waits for the matches to end.
 * Zombies count as ended in both.
 */
#include "CefProcessProbe.h"

#include "CefTestLoop.h"
#include "engine/ProcessTree.h"

#include <dirent.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace KesCefTesting {

static std::vector<ProcessInfo> StillRunningNow(const std::vector<ProcessInfo>& processes);

namespace {
struct Entry {
    int ppid = 0;
    char state = '?';
    std::string cmd;
};

std::map<int, Entry> All() {
    std::map<int, Entry> all;
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return all;
    while (dirent* entry = readdir(dir)) {
        int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::string line = KesCef::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        if (line.empty())
            continue;
        // The command name stands in parentheses and may itself hold blanks or ')', so the fields
        // are counted from the last ')'. In "42 (a) b) S 7" the state S is two characters after it
        // and the parent pid 7 starts four after it.
        size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 > line.size())
            continue;
        Entry e;
        e.state = line[close + 2];
        e.ppid = std::atoi(line.c_str() + close + 4);
        e.cmd = KesCef::ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : e.cmd)
            c = c == '\0' ? ' ' : c;
        all[pid] = e;
    }
    closedir(dir);
    return all;
}
}  // namespace

std::vector<ProcessInfo> Descendants() {
    std::map<int, Entry> all = All();
    std::set<int> tree{getpid()};
    // The map is ordered by pid, not by ancestry, so passes repeat until one adds nothing. If 900
    // is our child and 50 is a child of 900, the first pass adds 900 and the second adds 50.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& p : all) {
            if (tree.count(p.first) == 0 && tree.count(p.second.ppid) != 0) {
                tree.insert(p.first);
                grew = true;
            }
        }
    }
    std::vector<ProcessInfo> out;
    for (int pid : tree) {
        // The test program's own display is no engine process.
        if (pid != getpid() && pid != OwnDisplayPid() && all[pid].state != 'Z')
            out.push_back({pid, all[pid].cmd});
    }
    return out;
}

std::vector<ProcessInfo> StillRunning(const std::vector<ProcessInfo>& processes) {
    std::vector<ProcessInfo> out = StillRunningNow(processes);
    // A process that is ending has not always left /proc yet (its command
    // line is already gone): each gets a bounded moment to end.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<ProcessInfo> left;
    for (const ProcessInfo& p : out) {
        // The handle stays tied to this one process even if its pid is reused during the wait, and
        // it polls readable once the process ends.
        int handle = static_cast<int>(syscall(SYS_pidfd_open, p.pid, 0));
        if (handle < 0) {
            continue;  // already gone
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd ended{handle, POLLIN, 0};
        // The deadline is shared by the whole list: when the first process takes 7 s, the next has
        // 3 s left. Past it the timeout is 0, a mere check; a negative one would make poll wait
        // without end.
        if (poll(&ended, 1, std::max<int>(0, static_cast<int>(wait.count()))) != 1) {
            left.push_back(p);
        }
        close(handle);
    }
    return left;
}

static std::vector<ProcessInfo> StillRunningNow(const std::vector<ProcessInfo>& processes) {
    std::map<int, Entry> all = All();
    std::vector<ProcessInfo> out;
    std::set<int> listed;
    for (const ProcessInfo& p : processes) {
        auto it = all.find(p.pid);
        // The same pid running the same command line is the same process.
        if (it != all.end() && it->second.state != 'Z' && it->second.cmd == p.commandLine) {
            out.push_back(p);
            listed.insert(p.pid);
        }
    }
    // Direct children not matched above are added too: those started since the list was taken, and
    // those whose command line has changed or is already gone.
    for (const auto& p : all) {
        if (p.second.ppid == getpid() && p.first != OwnDisplayPid() && p.second.state != 'Z' &&
            listed.count(p.first) == 0) {
            out.push_back({p.first, p.second.cmd});
        }
    }
    return out;
}

size_t CountRenderers(const std::vector<ProcessInfo>& processes) {
    size_t n = 0;
    for (const ProcessInfo& p : processes)
        n += p.commandLine.find("--type=renderer") != std::string::npos;
    return n;
}

}  // namespace KesCefTesting
