// The process entry of the main client: every process the program runs (the
// user's main client, a browser sub-process, a restart, a stop request)
// starts here.
#pragma once

#include <windows.h>

#include <string>

// The single-instance mutex of the main client.
extern const wchar_t kKestrinMutexName[];

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// "restart" as one argument of the command line (a restart line is
// "<program> restart"); a lesson link or name that holds the letters is no
// restart.
bool HasRestartSwitch(const std::wstring& commandLine);
