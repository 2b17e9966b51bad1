// The process entry of the live client and its helpers. wWinMain holds the
// whole life of the process in one straight sequence: the command-line gates,
// the composition root, the browser, the user-interface application, the live
// window and its loop, then the tear-down and the process end.
#pragma once

#include <windows.h>

#include <string>

#include "StartupSwitches.h"

// Exit codes of a lesson process. The normal end is 1, whatever the loop
// returned; the others mean that start-up could not go on.
enum {
    KESLIVE_EXIT_NORMAL = 1,
    // The render factory or the image decoder could not be created.
    KESLIVE_EXIT_NO_RENDER = 3,
    // The resource library "KesRes.dll" could not be loaded or read.
    KESLIVE_EXIT_NO_RESOURCES = 4,
};

// cmdLine: the text after the program name, as Windows hands it over (may
// be null). Returns 0 for a finished browser sub-process; ends the process
// with exit code 0 when the line is neither a lesson start nor a browser
// sub-process; otherwise never returns.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// "mainstartup" anywhere in the line.
bool HasLessonStartFlag(const wchar_t* cmdLine);
