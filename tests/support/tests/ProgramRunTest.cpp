// The program runner against real processes (the shell): lines read as they
// come, waits bounded, exit codes and signals, and the end of a program told
// apart from the end of its output.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CProgramRun.h"
#include "CRunFolder.h"

namespace {

using kestest::CProgramRun;

// The runner reads the stream that outputFd names: standard error unless a test passes 1, which is
// why most scripts echo to >&2.
bool StartShell(CProgramRun& run, const std::string& script, int outputFd = 2) {
    return run.Start("/bin/sh", {"-c", script}, {}, outputFd);
}

TEST(ProgramRun, ReadsLogLinesInOrderWithTheirMessagesAndExitCode) {
    CProgramRun run("shell");
    ASSERT_TRUE(StartShell(run,
                           "echo '2026-12-14 09:47:15.291 [17] INFO  step one' >&2;"
                           "echo '2026-12-14 09:47:15.391 [17] ERROR step two' >&2;"
                           "echo 'not a log line' >&2;"
                           "echo '2026-12-14 09:47:16.000 [18] INFO  step one' >&2;"
                           "printf 'no new line' >&2; exit 3"));
    // The 2 asks for the second matching line, so by now the first four lines have been read.
    ASSERT_TRUE(run.WaitFor("step one", 2)) << run.AllText();
    // In order: the second "step one" comes after "step two".
    EXPECT_TRUE(run.WaitNext("step two"));
    EXPECT_TRUE(run.WaitNext("step one"));
    EXPECT_EQ(run.WaitExit(), 3);
    EXPECT_FALSE(run.Running());
    // The only "step two" lies before the last match, so searching onward from there finds
    // nothing.
    EXPECT_FALSE(run.WaitNext("step two", std::chrono::milliseconds(10)));
    // Stamp, thread and level are stripped from log lines; other lines stay whole, and the last
    // counts even without its newline.
    EXPECT_EQ(run.Messages(), (std::vector<std::string>{"step one", "step two", "not a log line", "step one",
                                                        "no new line"}));
    EXPECT_EQ(run.Messages("step"), (std::vector<std::string>{"step one", "step two", "step one"}));
    EXPECT_EQ(run.Count("step one"), 2);
    EXPECT_EQ(run.IndexOf("not a log"), 2);
    EXPECT_EQ(run.IndexOf("absent"), -1);
    // The time of day in milliseconds: 09:47:15 is 35235 seconds, so the stamp gives 35235391. A
    // line without a stamp gives -1.
    EXPECT_EQ(run.StampMs("step two"), ((9 * 60 + 47) * 60 + 15) * 1000LL + 391);
    EXPECT_EQ(run.StampMs("not a log"), -1);
    EXPECT_EQ(run.Name(), "shell");
}

TEST(ProgramRun, WaitsEndAtTheEndOfTheOutputAndAtAFailLine) {
    {
        CProgramRun run;
        ASSERT_TRUE(StartShell(run, "echo address 127.0.0.1:80; exit 0", 1));
        EXPECT_EQ(run.WaitLine("address "), "address 127.0.0.1:80");
        // The output ended: a wait for what never comes does not last its
        // whole bound.
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(run.WaitFor("never", 1, std::chrono::seconds(120)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(run.WaitExit(), 0);
    }
    {
        CProgramRun run("client");
        run.FailOn("the browser is not started");
        // The closing read keeps the shell alive and its output open, so only the fail line can
        // cut the wait below short.
        ASSERT_TRUE(StartShell(run, "echo 'first'>&2; echo 'the browser is not started' >&2; read x"));
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(run.WaitFor("page shown", 1, std::chrono::seconds(120)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        // A wait for the fail line itself, or for what came before it, holds.
        EXPECT_TRUE(run.WaitFor("the browser is not started"));
        EXPECT_TRUE(run.WaitFor("first"));
    }
}

TEST(ProgramRun, ExitIsBoundedAndSignalsAndTheEndReachTheProcess) {
    CProgramRun reader;
    ASSERT_TRUE(StartShell(reader, "echo waiting >&2; read line; exit 7"));
    ASSERT_TRUE(reader.WaitFor("waiting"));
    // The shell is blocked in read, so the bound runs out and the result is a marker, not an exit
    // code.
    EXPECT_EQ(reader.WaitExit(std::chrono::milliseconds(20)), CProgramRun::kStillRunning);
    EXPECT_TRUE(reader.Running());
    // End of input makes read return, and the script goes on to exit 7.
    reader.CloseInput();
    EXPECT_EQ(reader.WaitExit(), 7);

    CProgramRun signalled;
    ASSERT_TRUE(StartShell(signalled, "echo waiting >&2; read line"));
    ASSERT_TRUE(signalled.WaitFor("waiting"));
    signalled.Signal(SIGTERM);
    // Death by a signal leaves no exit code; -1 stands for it, as it does below for a program that
    // never started.
    EXPECT_EQ(signalled.WaitExit(), -1);

    pid_t pid = 0;
    {
        CProgramRun left;
        ASSERT_TRUE(StartShell(left, "read line"));
        pid = left.Pid();
        ASSERT_GT(pid, 0);
    }
    // Ended and reaped when the test let go of it.
    EXPECT_EQ(kill(pid, 0), -1);
    // An ended process that nobody has waited for still has its id, and kill with signal 0 would
    // succeed; ESRCH therefore shows it was reaped too.
    EXPECT_EQ(errno, ESRCH);

    CProgramRun missing;
    EXPECT_FALSE(missing.Start("/nonexistent/program", {}, {}));
    EXPECT_FALSE(missing.Running());
    EXPECT_EQ(missing.WaitExit(), -1);
}

TEST(ProgramRun, AChildThatKeepsTheOutputOpenDoesNotHoldTheExit) {
    // A shell without job control gives a background command /dev/null as input, so descriptor 3
    // carries the real input to cat. Cat then outlives the shell with standard error still open.
    CProgramRun run;
    // The background child holds standard error until the input closes.
    ASSERT_TRUE(StartShell(run, "exec 3<&0; (cat <&3 >/dev/null) & echo started >&2; exit 5"));
    // Waiting for the end of the output would block here, since cat holds it until CloseInput
    // below.
    EXPECT_EQ(run.WaitExit(), 5);
    EXPECT_EQ(run.Messages(), std::vector<std::string>{"started"});
    run.CloseInput();
}

TEST(ProgramRun, RunFolderGivesEachRunItsOwnFolders) {
    kestest::CRunFolder folder("kes-run-test");
    CProgramRun run;
    // The child shell expands these names, so the line shows the environment the program really
    // received.
    ASSERT_TRUE(run.Start("/bin/sh", {"-c", "echo $HOME $TMPDIR $KES_LOG_DIR $KES_RUNTIME_DIR $LANG >&2"},
                          folder.Env()));
    ASSERT_EQ(run.WaitExit(), 0);
    std::string root = folder.Path().string();
    EXPECT_EQ(run.Messages(), std::vector<std::string>{root + "/home " + root + "/tmp " + root + "/logs " +
                                                       root + "/run C.UTF-8"});
    // The path is resolved first because /bin/sh is often a symbolic link; the program itself is
    // then placed under a new name.
    std::string placed = folder.Place(std::filesystem::canonical("/bin/sh").string(), "shell");
    ASSERT_EQ(placed, root + "/shell");
    CProgramRun copy;
    ASSERT_TRUE(copy.Start(placed, {"-c", "exit 4"}, folder.Env()));
    EXPECT_EQ(copy.WaitExit(), 4);
}

}  // namespace
