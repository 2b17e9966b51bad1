#include "CefProcess.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_loopWork{0};
}

void DoCefMessageLoopWork() {
    // No browser runs in this process yet: a turn has nothing to pump.
    ++g_loopWork;
}

uint64_t GetCefMessageLoopWorkCount() {
    return g_loopWork;
}
