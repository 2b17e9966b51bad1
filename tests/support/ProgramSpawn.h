// Starting a test's child program without a shell, shared by the runners of
// tests/support: an argument vector, an exact environment, its standard
// input on a pipe and one of its output streams on another.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestest {

// A started program: its process id, the write end of its standard input and
// the read end of the output stream it was given.
struct SpawnedProgram {
    pid_t pid = 0;
    int input = -1;
    int output = -1;
};

// Starts `program` with `args` in exactly `env`, its stream `outputFd` (1 or
// 2) on a pipe. Both pipes are close-on-exec here, so no other child started
// meanwhile keeps one open: the end of the output is this program's (and its
// own children's) end. False, with nothing left open, when it cannot start.
bool SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                  std::vector<std::string> env, int outputFd, SpawnedProgram* spawned);

// Starts a copy of `program` named `fileName` as another user ("nobody",
// uid 65534), from a folder of its own that user can read, with no
// arguments, and waits until its exec has happened. Needs root. The process
// id, or 0 with the reason in `*why`; `*folder` is the copy's folder, to be
// removed once the program has ended (EndOtherUsersProgram does both).
pid_t StartAsOtherUser(const std::string& program, const std::string& fileName, std::string* folder,
                       std::string* why);

// Kills and reaps what StartAsOtherUser started and removes its folder.
void EndOtherUsersProgram(pid_t pid, const std::string& folder);

}  // namespace kestest
