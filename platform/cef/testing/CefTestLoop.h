// Drives the UI thread the way a program's message loop does (messages, then
// loop work when idle) until a condition holds or a real-time bound passes.
#pragma once

#include <functional>

namespace KesCefTesting {

// true when the condition held within timeoutMs.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs);

// Test programs' entry: a "--type=" command line is this program serving as
// a browser sub-process (renderMain decides its exit code); otherwise runs
// the tests, on a private virtual display (Xvfb) when DISPLAY is not set.
int TestMain(int argc, char** argv, int (*renderMain)(int argc, char** argv));
// The virtual display that TestMain started, or -1.
int OwnDisplayPid();

}  // namespace KesCefTesting
