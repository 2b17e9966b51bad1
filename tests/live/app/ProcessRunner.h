// Runs a program with an argument vector and an exact environment, and
// collects its standard output (no shell, no waiting by sleep).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"}) {
        const char* value = getenv(name);
        if (value != nullptr) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0) {
            result.output.append(buffer, static_cast<size_t>(got));
        }
    }
    close(pipeFds[0]);
    if (spawned == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    return result;
}

}  // namespace DataTest
