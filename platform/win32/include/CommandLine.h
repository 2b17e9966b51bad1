// The process command line as Windows hands it over: one text, each argument
// quoted by the Windows rules where it needs it, so that CommandLineToArgvW
// gives the arguments back as the program received them.
#pragma once

#include "KesWinDef.h"

typedef HANDLE HLOCAL;

// This process's command line (from /proc/self/cmdline, built once); the
// text lives as long as the process.
LPWSTR GetCommandLineW();
// Splits by the Windows rules into one block that LocalFree frees. An empty
// line gives the program's path as the only argument. NULL with
// ERROR_INVALID_PARAMETER when numArgs is NULL.
LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs);
// Frees a block of CommandLineToArgvW; NULL on success.
HLOCAL LocalFree(HLOCAL memory);

#ifdef __cplusplus
#include <string>
#include <vector>

namespace KesWin32 {

// One argument quoted so that the Windows splitting gives it back unchanged.
std::wstring QuoteCommandLineArgument(const std::wstring& argument);
// The arguments joined by one blank, each quoted where needed.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace KesWin32
#endif
