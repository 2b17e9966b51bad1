// The main of a lesson test program whose clients' browser needs a display:
// run by plain ctest without one, the program starts a private one first, as
// the browser test programs do. The program itself is never a render process.
#include "CefTestLoop.h"

namespace {
int NoRenderProcess(int, char**) {
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    return KesCefTesting::TestMain(argc, argv, NoRenderProcess);
}
