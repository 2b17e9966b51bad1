#include <gtest/gtest.h>

#include <cstring>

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

int TestMain(int argc, char** argv, int (*renderMain)(int argc, char** argv)) {
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--type=", 7) == 0) {
            return renderMain(argc, argv);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace KesCefTesting
