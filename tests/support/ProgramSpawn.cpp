#include "ProgramSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestest {

bool SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                  std::vector<std::string> env, int outputFd, SpawnedProgram* spawned) {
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

    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], outputFd);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (failed != 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    spawned->pid = pid;
    spawned->input = in[1];
    spawned->output = out[0];
    return true;
}

pid_t StartAsOtherUser(const std::string& program, const std::string& fileName, std::string* folder,
                       std::string* why) {
    folder->clear();
    if (geteuid() != 0) {
        *why = "starting a program as another user needs root";
        return 0;
    }
    char pattern[] = "/tmp/kes-other-user-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        *why = "no folder for the copy";
        return 0;
    }
    *folder = pattern;
    chmod(pattern, 0755);
    std::filesystem::path copy = std::filesystem::path(pattern) / fileName;
    std::error_code ec;
    std::filesystem::copy_file(program, copy, ec);
    chmod(copy.c_str(), 0755);
    // The exec is seen through a pipe that closes with it.
    int exec[2];
    if (ec || pipe2(exec, O_CLOEXEC) != 0) {
        *why = "the program could not be copied";
        return 0;
    }
    pid_t other = fork();
    if (other == 0) {
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
        }
        ssize_t written = write(exec[1], "x", 1);
        (void)written;
        _exit(127);
    }
    close(exec[1]);
    char failed = 0;
    ssize_t got = other > 0 ? read(exec[0], &failed, 1) : -1;
    close(exec[0]);
    if (got != 0) {
        if (other > 0) {
            waitpid(other, nullptr, 0);
        }
        *why = "the program did not start as another user";
        return 0;
    }
    return other;
}

void EndOtherUsersProgram(pid_t pid, const std::string& folder) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

}  // namespace kestest
