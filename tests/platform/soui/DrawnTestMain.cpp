// The drawn tests run on a private X display of their own, so that real
// input sent through it reaches only their windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CCaptureSink.h"
#include "DrawnWindows.h"
#include "WindowThread.h"

namespace {

// The program whose X server goes away mid-run (DrawnDisplay's test): it
// shows a window, loses its display, and must go on headless.
int RunWithDisplayLost() {
    Loglane::CCaptureSink log;
    const int display = KesDrawnTesting::StartPrivateDisplay();
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND window = CreateTestWindow(&handler, L"lost", nullptr, WS_POPUP);
    SetWindowPos(window, nullptr, 10, 10, 100, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
    if (display < 0 || !KesDrawnTesting::WaitShown(window)) {
        return 2;
    }
    KesDrawnTesting::StopPrivateDisplay(display);
    // Work that reaches the display after it went: nothing fails, nothing ends.
    const bool lost = KesDrawnTesting::PumpUntil([&] {
        InvalidateRect(window, nullptr, FALSE);
        SetWindowPos(window, nullptr, 20, 20, 50, 50, SWP_NOZORDER);
        return !KesIsDrawnMode();
    });
    HWND second = CreateTestWindow(&handler, L"after", nullptr, WS_POPUP | WS_VISIBLE);
    KesDrawnTesting::PumpUntil([] { return false; }, 300);
    DestroyWindow(second);
    DestroyWindow(window);
    int lines = 0;
    for (const std::string& line : log.Lines()) {
        lines += line.find("the X server is gone") != std::string::npos ? 1 : 0;
    }
    std::printf("lost=%d lines=%d\n", lost ? 1 : 0, lines);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int k = 1; k < argc; ++k) {
        listing = listing || std::strcmp(argv[k], "--gtest_list_tests") == 0;
        if (std::strcmp(argv[k], "--kes-display-lost") == 0) {
            return RunWithDisplayLost();
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    // GTK's own input method, whatever the machine's desktop would pick:
    // its compose sequences are what the typing tests send.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    const int display = listing ? -1 : KesDrawnTesting::StartPrivateDisplay();
    if (!listing && display < 0) {
        fprintf(stderr, "drawn tests: the virtual display did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    KesDrawnTesting::StopPrivateDisplay(display);
    return result;
}
