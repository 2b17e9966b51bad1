// Opening documents and addresses, and starting programs from a command
// line, as the shell does. Nothing passes through a command shell: programs
// are started with posix_spawn and an argument vector.
//
// ShellExecuteW "open" hands the file or address to this platform's opener
// (xdg-open; tests may name another program) as one argument. The opener is
// given two seconds to answer: its failure ("no handler", "no such file")
// becomes the Windows error value; an opener still running then (a browser
// that stays in the foreground) counts as started.
#pragma once

#include "KesWinDef.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// A value above 32 on success, else an SE_ERR_ value (as an HINSTANCE).
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);

// Splits the command line as Windows does (quotes group, backslashes before
// a quote escape it) and starts the program. Above 31 on success, else
// ERROR_FILE_NOT_FOUND (2) or ERROR_BAD_FORMAT (11).
UINT WinExec(LPCSTR commandLine, UINT showCommand);

#ifdef __cplusplus
#include <string>
#include <vector>

namespace KesWin32 {

// The opener program of ShellExecuteW; "" restores xdg-open.
void SetUrlOpener(const std::string& program);
std::string GetUrlOpener();

// Windows command-line splitting (CommandLineToArgvW rules).
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

// Starts argv[0] (looked up on PATH when it has no '/') with exactly these
// arguments and does not wait; the child is reaped in the background.
// True when the program was started.
bool StartProgram(const std::vector<std::wstring>& argv);

}  // namespace KesWin32
#endif
