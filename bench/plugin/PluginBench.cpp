// One CheckPluginWnd round of the Visual Studio Code helper while its window
// is not there yet (the wait thread does one every 50 ms), over the windows
// of 4 stand-in tool processes with 25 windows each, against the floor in
// the same run: EnumWindows and GetWindowTextW over those windows. Prints
// the time of a round of each and their ratio (helper / floor; the target is
// at most 1.5, and a round under 5 ms, a tenth of the 50 ms poll).
//
//   plugin_bench [--rounds N] [--processes P] [--windows W]
#include <windows.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CVsCodePluginHelper.h"
#include "KesWideText.h"

namespace {

double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int CountWindows() {
    int count = 0;
    EnumWindows(
        [](HWND, LPARAM param) -> BOOL {
            ++*reinterpret_cast<int*>(param);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// The floor: every window listed and its title read.
int FloorRound() {
    int titles = 0;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            wchar_t title[260] = {0};
            if (GetWindowTextW(window, title, 260) > 0) {
                ++*reinterpret_cast<int*>(param);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&titles));
    return titles;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200;
    int processes = 4;
    int windows = 25;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = atoi(argv[++i]);
        } else if (arg == "--processes" && i + 1 < argc) {
            processes = atoi(argv[++i]);
        } else if (arg == "--windows" && i + 1 < argc) {
            windows = atoi(argv[++i]);
        } else {
            printf("usage: plugin_bench [--rounds N] [--processes P] [--windows W]\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    // A bus of our own, shared only with the tools we start.
    setenv("KES_WIN32_BUS_PRIVATE", "1", 1);
    unsetenv("KES_WIN32_BUS_DIR");
    setenv("KES_TOOL_CODE", ("window=0,extra=" + std::to_string(windows)).c_str(), 1);
    unsetenv("KES_TOOL_FIFO");
    std::wstring program = KesWin32::Utf8ToWide(KES_TOOL_PROGRAM);
    std::vector<PROCESS_INFORMATION> started;
    FindWindowW(L"none", L"none");  // makes the private bus before the tools start
    for (int p = 0; p < processes; ++p) {
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info)) {
            printf("cannot start %s\n", KES_TOOL_PROGRAM);
            return 1;
        }
        started.push_back(info);
    }
    int expected = processes * windows;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CountWindows() < expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int found = CountWindows();
    printf("windows: %d of %d processes\n", found, processes);

    CVsCodePluginHelper& helper = CVsCodePluginHelper::GetInstance();
    for (int i = 0; i < 5; ++i) {  // warm up both
        FloorRound();
        helper.CheckPluginWnd();
    }
    double floorMs = 0;
    double helperMs = 0;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        FloorRound();
        floorMs += Ms(start);
        start = std::chrono::steady_clock::now();
        if (helper.CheckPluginWnd() != 0) {
            printf("a tool window was found: the round is not the one measured\n");
            break;
        }
        helperMs += Ms(start);
    }
    floorMs /= rounds;
    helperMs /= rounds;
    printf("floor (EnumWindows + GetWindowTextW): %.3f ms a round\n", floorMs);
    printf("CheckPluginWnd, no window yet:        %.3f ms a round\n", helperMs);
    printf("ratio helper / floor: %.2f (target at most 1.5; a round under 5 ms)\n", helperMs / floorMs);

    for (const PROCESS_INFORMATION& info : started) {
        TerminateProcess(info.hProcess, 0);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    return 0;
}
