// Process-level browser functions: start-up in every process of the program,
// the process-wide user agent, loop work, shut-down and cookies. All run on
// the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CookieInfo.h"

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
// ends the process). In the program's own process the answer is true, also
// when the browser could not start (browser creation then fails); the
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

// Ends the browser: closes what is left and waits for its processes.
void ShutdownCef();

// The URL under which the cookies of a domain are set: empty for an empty
// domain, "http://www" + domain for one that begins with ".", otherwise
// "http://www." + domain.
std::wstring MakeCookieUrl(const std::wstring& domain);

// Sets every cookie of the record at once, on the calling thread.
void SetCookiesSync(const CookieInfo& info);
