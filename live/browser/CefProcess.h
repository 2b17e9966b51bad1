// Process-level browser functions of the live client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts the browser in this process. The browser runs its helper processes
// from this same program with a "--type=<kind>" switch; in such a process
// the helper's work is done here and the answer is false (the caller then
// ends the process). In the program's own process the answer is true.
bool InitCef();

// Whether an argument vector (without the program name) is that of a
// browser helper process: one argument starts with "--type=".
bool IsCefSubProcessArgs(const std::vector<std::string>& args);

// One turn of the browser's message-loop work; the UI thread's idle step
// calls it, since the browser runs no message loop of its own.
void DoCefMessageLoopWork();

// Turns of loop work done so far in this process.
uint64_t GetCefMessageLoopWorkCount();
