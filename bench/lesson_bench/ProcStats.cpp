/*
 * Takes snapshots of processes by reading the text files under /proc afresh on each call; nothing
 * is cached. Liveness, sampling and the search for descendants share one parser for the stat line,
 * which yields no fields when the process is gone. A process may end between two reads, so a
 * sample can be partly filled.
 */
#include "ProcStats.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace lessonbench {

namespace {

// Returns an empty string when the file can't be opened, which callers treat as no data. It reads
// to the end of the stream because /proc files report a size of 0.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fields of /proc/<pid>/stat after the name in parentheses (which may hold
// blanks): field 3 (state) is the first of them.
std::vector<std::string> StatFields(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself contain ')', so only the last one ends it.
    size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) {
        return fields;
    }
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    while (rest >> field) {
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

bool IsAlive(pid_t pid) {
    if (pid <= 0) {
        return false;
    }
    std::vector<std::string> fields = StatFields(pid);
    // A zombie has ended; only its parent's reaping is left.
    return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

ProcSample SampleProcess(pid_t pid) {
    ProcSample sample;
    sample.pid = pid;
    std::vector<std::string> fields = StatFields(pid);
    // utime and stime are fields 14 and 15 of the whole line.
    if (fields.size() < 13 || fields[0] == "Z") {
        return sample;
    }
    sample.alive = true;
    sample.cpuTicks =
        std::strtoull(fields[11].c_str(), nullptr, 10) + std::strtoull(fields[12].c_str(), nullptr, 10);
    sample.name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    while (!sample.name.empty() && sample.name.back() == '\n') {
        sample.name.pop_back();
    }
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            sample.rssKiB = std::strtoull(line.c_str() + 6, nullptr, 10);
        }
    }
    // If this file can't be read, the loop finds nothing and pssKiB stays 0 while rssKiB may be
    // set.
    std::istringstream rollup(ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    while (std::getline(rollup, line)) {
        if (line.compare(0, 4, "Pss:") == 0) {
            sample.pssKiB = std::strtoull(line.c_str() + 4, nullptr, 10);
        }
    }
    return sample;
}

std::vector<pid_t> Descendants(pid_t root) {
    // Maps each parent to its children, built in one pass over /proc so that the walk below needs
    // no further reads.
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            // Only entries whose whole name is a number are processes.
            if (end == entry->d_name || *end != '\0') {
                continue;
            }
            std::vector<std::string> fields = StatFields(static_cast<pid_t>(pid));
            // fields[1] is field 4 of the line, the parent's pid.
            if (fields.size() > 1) {
                children.emplace(static_cast<pid_t>(std::atol(fields[1].c_str())), static_cast<pid_t>(pid));
            }
        }
        closedir(proc);
    }
    std::vector<pid_t> found;
    // Parents still to be expanded. With 10 the parent of 11 and 12, and 12 the parent of 13, root
    // 10 gives 11, 12, 13; the root itself is not in the result.
    std::vector<pid_t> open = {root};
    while (!open.empty()) {
        pid_t parent = open.back();
        open.pop_back();
        auto range = children.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it) {
            found.push_back(it->second);
            open.push_back(it->second);
        }
    }
    return found;
}

double TicksPerSecond() {
    long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<double>(ticks) : 100.0;
}

std::string HelperKind(const std::string& name) {
    // The kernel cuts comm to 15 characters, so the longer engine names are matched by their
    // beginnings.
    if (name.compare(0, 13, "WebKitWebProc") == 0) {
        return "web";
    }
    if (name.compare(0, 13, "WebKitNetwork") == 0) {
        return "network";
    }
    if (name == "KestrinLive") {
        return "renderer";
    }
    return name;
}

}  // namespace lessonbench
