// Starting a test's child program without a shell: an argument vector, an
// exact environment and one output stream caught in a pipe.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace kestest {

// Appends "NAME=value" to `env` for each of `names` that this process has set
// (the sanitizer options, so that the child runs under the same rules).
inline void InheritEnv(std::vector<std::string>& env, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const char* value = getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
}

// Starts `program` with `args` in exactly `env`, its stream `childFd` (1 or 2)
// writing into a new pipe. The process id, with the pipe's read end in
// `readEnd`; 0 (and no pipe) when it could not be started.
inline pid_t SpawnWithPipe(const std::string& program, const std::vector<std::string>& args,
                           std::vector<std::string> env, int childFd, int& readEnd) {
    readEnd = -1;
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

    // Close-on-exec: no other child started meanwhile keeps the pipe open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return 0;
    }
    readEnd = fds[0];
    return pid;
}

// Reaps `pid`: its exit code, or -1 when it ended by a signal.
inline int ReapExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return -1;
}

}  // namespace kestest
