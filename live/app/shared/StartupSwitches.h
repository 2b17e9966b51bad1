// Start-up helpers that both programs share: the crash reporter, the
// browser sub-process switch and the command line as it may be logged.
#pragma once

#include <string>

// The program's folder with its trailing separator, from the module path of
// the process; empty when the path does not fit MAX_PATH (never overrun).
std::wstring GetProgramFolder();

// Loads "FaultDump.dll" from the program's folder and calls its export
// "Initialize"; a missing library or export is ignored.
void InitCrashReport();

// The browser's "--type=<kind>" switch as a word of the line: at its start
// or after a blank. A value of the session line never holds it, because the
// writer percent-encodes "=" in values.
bool HasCefProcessType(const wchar_t* cmdLine);

// The command line as it may be logged: the values of credential keys
// ("appSecret", "refreshToken", "refreshSecret", and every key that names a
// token, a secret or a password) are replaced by "***".
std::wstring MaskCommandLineForLog(const std::wstring& cmdLine);
