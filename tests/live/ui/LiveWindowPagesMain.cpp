// The live window's tests load real pages: the program is also the browser's
// render sub-process, started with "--type=".
#include "CefProcess.h"
#include "CefTestLoop.h"

namespace {
// As a browser sub-process the program reaches InitCef, which serves the
// render relay and answers false; the process then ends with 0.
int _SubProcessMain(int, char**) {
    return InitCef() ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
    return KesCefTesting::TestMain(argc, argv, _SubProcessMain);
}
