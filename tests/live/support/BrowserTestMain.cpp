#include "CefProcess.h"
#include "CefTestLoop.h"

namespace {
// As a browser sub-process the program's start-up reaches InitCef, which
// serves the render relay and answers false; the process then ends with 0.
int SubProcessMain(int, char**) {
    return InitCef() ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
    return KesCefTesting::TestMain(argc, argv, SubProcessMain);
}
