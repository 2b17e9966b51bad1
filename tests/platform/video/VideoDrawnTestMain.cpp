// The render-target tests run on a private X display of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "DrawnWindows.h"

int main(int argc, char** argv) {
    // Looked for before InitGoogleTest, which takes the flags it knows out of argv.
    bool listing = false;
    for (int k = 1; k < argc; ++k) {
        listing = listing || std::strcmp(argv[k], "--gtest_list_tests") == 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing runs no test, so -1 here means no display was wanted, not a failed start.
    const int display = listing ? -1 : KesDrawnTesting::StartPrivateDisplay();
    if (!listing && display < 0) {
        fprintf(stderr, "video drawn tests: the virtual display did not start\n");
        return 1;
    }
    // Kept so the display outlives the last test and the exit code still reports failures.
    const int result = RUN_ALL_TESTS();
    KesDrawnTesting::StopPrivateDisplay(display);
    return result;
}
