/*
 * Takes a snapshot of /proc and works out from it which descendants of this process belong to the
 * engine. ReadStat yields parent, state and name for each numeric entry; EngineDescendants grows a
 * set of pids from this process down the parent links and then filters it. IsRunning reads the
 * state afresh, so a caller can follow a pid after the snapshot has aged.
 */
#include "ProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace KesCef {

namespace {
struct Stat {
    pid_t ppid = 0;
    char state = '?';
    std::string comm;
};

bool ReadStat(pid_t pid, Stat& out) {
    std::string line = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (line.empty())
        return false;
    // The name may itself hold spaces or parentheses, so the last ')' ends it. For "42 (a) b) S 7"
    // comm is "a) b", the state S lies two characters past that bracket and the parent 7 four past
    // it.
    size_t open = line.find('(');
    size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
        return false;
    out.comm = line.substr(open + 1, close - open - 1);
    out.state = line[close + 2];
    out.ppid = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
    return true;
}

std::string CmdLine(pid_t pid) {
    return ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
}
}  // namespace

std::string ReadProcFile(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return text;
}

std::vector<pid_t> EngineDescendants() {
    std::map<pid_t, Stat> all;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            Stat st;
            if (end != nullptr && *end == '\0' && pid > 0 && ReadStat(static_cast<pid_t>(pid), st)) {
                all[static_cast<pid_t>(pid)] = st;
            }
        }
        closedir(dir);
    }
    std::set<pid_t> tree{getpid()};
    bool grew = true;
    // The map is in pid order, and a child can have a lower pid than its parent once numbers wrap,
    // so passes repeat until one adds nothing.
    while (grew) {
        grew = false;
        for (const auto& p : all) {
            if (tree.count(p.first) == 0 && tree.count(p.second.ppid) != 0) {
                tree.insert(p.first);
                grew = true;
            }
        }
    }
    std::vector<pid_t> found;
    for (pid_t pid : tree) {
        if (pid == getpid() || all[pid].state == 'Z')
            continue;
        const std::string& comm = all[pid].comm;
        if (comm.compare(0, 6, "WebKit") == 0 || CmdLine(pid).find("--type=renderer") != std::string::npos) {
            found.push_back(pid);
        }
    }
    return found;
}

bool IsRunning(pid_t pid) {
    Stat st;
    return ReadStat(pid, st) && st.state != 'Z' && st.state != 'X';
}

}  // namespace KesCef
