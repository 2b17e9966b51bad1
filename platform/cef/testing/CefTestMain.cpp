#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CefTestLoop.h"

// The engine's own libraries keep some allocations to the end of the process
// (font configuration, the script engine, GTK/GLib type data); they are not
// ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libsoup-3.0.so\n"
           "leak:libX11.so\n";
}

namespace KesCefTesting {

namespace {
pid_t g_displayPid = -1;

// A private virtual display for this test program when none is set: Xvfb
// tells its display number through a pipe; it is stopped by its pid.
pid_t StartDisplay() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        std::string fd = std::to_string(pipeFds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string number;
    pollfd p{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(pipeFds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fprintf(stderr, "test main: the virtual display did not start\n");
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}
}  // namespace

int OwnDisplayPid() {
    return static_cast<int>(g_displayPid);
}

int TestMain(int argc, char** argv, int (*renderMain)(int argc, char** argv)) {
    bool listing = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--type=", 7) == 0) {
            return renderMain(argc, argv);
        }
        listing = listing || std::strcmp(argv[k], "--gtest_list_tests") == 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const char* display = getenv("DISPLAY");
    pid_t xvfb = listing || (display != nullptr && *display != '\0') ? -1 : StartDisplay();
    g_displayPid = xvfb;
    int result = RUN_ALL_TESTS();
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return result;
}

}  // namespace KesCefTesting
