// Process-level browser functions of the live client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The process-wide user agent that the browser starts with: empty when the
// process starts (the browser then uses its own default), replaced by
// SetCefUserAgent and read once by InitCef.
extern std::wstring g_strUserAgent;

// Replaces the process-wide user agent. Only a value set before InitCef
// reaches the browser; the session's start-up sets it (InitUserAgent).
void SetCefUserAgent(const std::wstring& userAgent);

// Starts the browser in this process. The browser runs its helper processes
// from this same program with a "--type=<kind>" switch; in such a process
// the helper's work is done here and the answer is false (the caller then
// ends the process). In the program's own process the answer is true; the
// browser is started by the first such call, later calls find it started.
bool InitCef();

// The user agent that InitCef started the browser with; empty while the
// browser is not started or when it uses its default.
std::wstring GetCefStartUserAgent();

// Whether an argument vector (without the program name) is that of a
// browser helper process: one argument starts with "--type=".
bool IsCefSubProcessArgs(const std::vector<std::string>& args);

// One turn of the browser's message-loop work; the UI thread's idle step
// calls it, since the browser runs no message loop of its own.
void DoCefMessageLoopWork();

// Turns of loop work done so far in this process.
uint64_t GetCefMessageLoopWorkCount();
