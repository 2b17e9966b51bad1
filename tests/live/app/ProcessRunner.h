// Runs a program with an argument vector and an exact environment, and
// collects its standard output (no shell, no waiting by sleep).
#pragma once

#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

namespace DataTest {

struct CProcessResult {
    int exitCode = -1;
    std::string output;

    // "Name=value" lines of the output.
    std::map<std::string, std::string> Values() const {
        std::map<std::string, std::string> values;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            size_t equal = line.find('=');
            if (equal != std::string::npos) {
                values[line.substr(0, equal)] = line.substr(equal + 1);
            }
        }
        return values;
    }
};

// env: the whole environment of the child, plus the sanitizer options of
// this process so the child runs under the same rules.
inline CProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                 std::vector<std::string> env) {
    CProcessResult result;
    kestest::InheritEnv(env, {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"});
    int output = -1;
    pid_t pid = kestest::SpawnWithPipe(program, args, std::move(env), 1, output);
    if (pid == 0) {
        return result;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(output, buffer, sizeof(buffer))) > 0) {
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(output);
    result.exitCode = kestest::ReapExitCode(pid);
    return result;
}

}  // namespace DataTest
