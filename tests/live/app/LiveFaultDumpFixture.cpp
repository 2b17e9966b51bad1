// A stand-in crash reporter for the start-up test: its "Initialize" export
// leaves a mark in the file named by KES_TEST_FAULTDUMP_MARK.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void Initialize() {
    const char* mark = getenv("KES_TEST_FAULTDUMP_MARK");
    if (mark == nullptr) {
        return;
    }
    if (FILE* file = fopen(mark, "a")) {
        fputs("Initialize\n", file);
        fclose(file);
    }
}
